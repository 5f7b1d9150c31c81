#pragma once

#include "engine/tarscan/PaxReader.h"
#include "engine/tarscan/TarInput.h"
#include "engine/tarscan/TarOutput.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vondle {

// Walks the headers of a TAR stream as the compressor does: ustar name and prefix, base-256
// sizes, the extension blocks of an old GNU sparse header, the extension headers before a member
// (GNU long names 'L' and 'K', pax 'x' and 'X', global pax 'g'), data passed over by its size
// rounded up to 512, and an end at the first block of zeros or at the end of the stream. What
// is done with each header is the concern of the program's mode, which derives from it.
class TarWalk {
public:
    TarWalk(const TarWalk&) = delete;
    TarWalk& operator=(const TarWalk&) = delete;

    // One of TarScanStatus.
    int run();

protected:
    struct Header {
        char type = 0;
        std::uint64_t size = 0;
        std::string name; // prefix/name, as the compressor builds it
    };

    TarWalk(int input, int output, std::size_t inputBuffer, std::size_t outputBuffer);
    ~TarWalk() = default;

    // Told of each header as soon as its block is read, before anything that follows it.
    virtual void headerRead(const Header&) {}
    // An extension header ('L', 'K', 'x', 'X', 'g'), to be read or passed over whole.
    virtual void extension(const Header& header) = 0;
    // A member's header, its data to be read or passed over whole; the member's extension
    // headers were handed to extension() before it.
    virtual void member(const Header& header) = 0;
    // The walk reached the stream's end or its end-of-archive block, which has been read.
    virtual void finish() = 0;

    // Whether extension headers of a member not yet come were read.
    bool pending() const { return m_metaPending; }
    TarInput& input() { return m_input; }
    // The bytes of data after a member's header, as the compressor passes over them: none for
    // links and folders unless a pax size says otherwise.
    static std::uint64_t storedBytes(const Header& header, std::optional<std::uint64_t> paxSize);
    static std::uint64_t rounded(std::uint64_t bytes);
    static bool allZero(const unsigned char* data, std::size_t size);

    void readPax(std::uint64_t size, PaxReader::Sink& sink);
    void skipData(std::uint64_t bytes);
    void readBlock(unsigned char* block);
    void write(const void* data, std::size_t size);
    void flush();
    [[noreturn]] void stopFor(TarInput::Result result) const;
    [[noreturn]] void damaged(const char* why) const;

private:
    void walk();
    std::optional<Header> nextHeader();
    void readExtensions();
    [[noreturn]] void cannotWrite() const;

    TarInput m_input;
    TarOutput m_output;
    std::uint64_t m_headerAt = 0;
    bool m_metaPending = false;
};

} // namespace vondle
