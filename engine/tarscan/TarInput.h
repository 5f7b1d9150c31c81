#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vondle {

// A TAR stream on a descriptor, read in 512-byte blocks through a buffer. Data that is not
// needed is passed over by seeking when the descriptor is a file, by reading when it is a pipe.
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

    explicit TarInput(int fd, std::size_t bufferSize = defaultBufferSize);

    Result readBlock(unsigned char* block);
    Result skip(std::uint64_t bytes);
    // Bytes of the stream consumed so far.
    std::uint64_t position() const { return m_position; }
    int error() const { return m_error; }

private:
    std::size_t buffered() const { return m_end - m_begin; }
    // Appends what the descriptor has after the buffered bytes: 0 at the end, -1 on an error.
    long refill();

    const int m_fd;
    std::vector<unsigned char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_seekable = false;
    std::uint64_t m_fileSize = 0;
    std::uint64_t m_filePosition = 0; // where the descriptor stands, for a file
    std::uint64_t m_position = 0;
    int m_error = 0;
};

} // namespace vondle
