#pragma once

#include <cstdint>

namespace vondle {

// Decodes an lzip stream, one member or several one after another, from one descriptor to
// another, as the outer layer of a compressed TAR is read: every member's CRC32, data size and
// member size are checked, and anything after the last member is damage. Built on liblzma's lzip
// decoder, one member at a time, so that no byte after a member passes unseen.
class LzipDecoder {
public:
    LzipDecoder(int input, int output);

    // Writes "N%\n" to `fd` whenever another whole percent of the input has been read; only when
    // the input is a file whose size is known.
    void reportProgressTo(int fd);

    // One of DecompressorStatus.
    int run();

private:
    void consumed(std::uint64_t bytes);

    const int m_input;
    const int m_output;
    int m_progress = -1; // -1: no progress is reported
    std::uint64_t m_inputSize = 0;
    std::uint64_t m_consumed = 0;
    int m_percent = -1;
};

} // namespace vondle
