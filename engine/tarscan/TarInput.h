#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vondle {

// A TAR stream on a descriptor, read in 512-byte blocks through a buffer. Data that is not
// needed is passed over by seeking when the descriptor is a file, by reading when it is a pipe,
// or when a tap wants every byte.
class TarInput {
public:
    static constexpr std::size_t blockSize = 512;
    // Many small members are read through, not sought past: a seek would only cost a system
    // call where the bytes are already in the buffer.
    static constexpr std::size_t defaultBufferSize = 64 * 1024;

    enum class Result {
        Ok,
        Ended,  // the input ended right where the block would begin
        Cut,    // the input ended within it
        Failed, // reading or seeking failed; error() tells why
    };

    // Handed every byte the stream gives, once, in order, as it is consumed (read as a block,
    // passed over or drained), in pieces of any size. It may end the run by throwing, which
    // leaves the input of no further use.
    class Tap {
    public:
        virtual void take(const unsigned char* data, std::size_t size) = 0;

    protected:
        ~Tap() = default;
    };

    explicit TarInput(int fd, std::size_t bufferSize = defaultBufferSize);

    // From now on every consumed byte goes to `tap`, which must outlive the input.
    void setTap(Tap* tap) { m_tap = tap; }
    Result readBlock(unsigned char* block);
    Result skip(std::uint64_t bytes);
    // Consumes whatever is left up to the end of the stream, a last partial block included.
    Result drain();
    // Bytes of the stream consumed so far.
    std::uint64_t position() const { return m_position; }
    int error() const { return m_error; }

private:
    std::size_t buffered() const { return m_end - m_begin; }
    // Appends what the descriptor has after the buffered bytes: 0 at the end, -1 on an error.
    long refill();
    void consume(std::size_t bytes);

    const int m_fd;
    std::vector<unsigned char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_seekable = false;
    std::uint64_t m_fileSize = 0;
    std::uint64_t m_filePosition = 0; // where the descriptor stands, for a file
    std::uint64_t m_position = 0;
    int m_error = 0;
    Tap* m_tap = nullptr;
};

} // namespace vondle
