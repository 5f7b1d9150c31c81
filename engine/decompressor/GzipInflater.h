#pragma once

#include <cstdint>
#include <memory>

struct inflate_state;

namespace vondle {

// Decodes a gzip stream, one member or several one after another, from one descriptor to
// another, as the outer layer of a compressed TAR is read: every member's checksum and length are
// checked, and anything after the last member is damage. Built on ISA-L's inflater, which decodes
// several times faster than the usual ones; the whole TAR never exists anywhere but in the pipe.
class GzipInflater {
public:
    GzipInflater(int input, int output);
    ~GzipInflater();
    GzipInflater(const GzipInflater&) = delete;
    GzipInflater& operator=(const GzipInflater&) = delete;

    // Writes "N%\n" to `fd` whenever another whole percent of the input has been read; only when
    // the input is a file whose size is known.
    void reportProgressTo(int fd);

    // One of DecompressorStatus. Each call decodes what is left of the input as a stream of its
    // own, with the buffers the first one took.
    int run();

private:
    void consumed(std::uint64_t bytes);

    const int m_input;
    const int m_output;
    // Left unfilled: a short stream touches only the pages it uses.
    const std::unique_ptr<std::uint8_t[]> m_inputBuffer;
    const std::unique_ptr<std::uint8_t[]> m_outputBuffer;
    const std::unique_ptr<inflate_state> m_state;
    int m_progress = -1; // -1: no progress is reported
    std::uint64_t m_inputSize = 0;
    std::uint64_t m_consumed = 0;
    int m_percent = -1;
};

} // namespace vondle
