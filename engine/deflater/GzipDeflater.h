#pragma once

#include <cstddef>
#include <cstdint>

namespace vondle {

// Compresses one descriptor into another as a single standard gzip member, on several threads at
// once. The input is cut into blocks that are deflated independently, each primed with the last
// 32 KiB of the block before it as its dictionary, so that almost nothing is lost against one
// sequential stream; each block ends with a sync flush, which byte-aligns it, and the blocks are
// written in order one after another, then one empty final block. The CRC32 of the whole input
// is combined from the blocks' own. Built on zlib, whose levels the caller gives unchanged.
class GzipDeflater {
public:
    struct Settings {
        int level = 6;        // zlib's, 1-9
        unsigned threads = 1; // threads deflating blocks; reading and writing use the caller's
        std::size_t blockBytes = std::size_t{128} << 10;
    };

    GzipDeflater(int input, int output, Settings settings);

    // One of DeflaterStatus.
    int run();

    // The threads this process may run on.
    static unsigned availableCores();

    // The CRC32 and length of what was read so far.
    struct Totals {
        std::uint32_t crc = 0;
        std::uint64_t length = 0;
        void add(std::uint32_t blockCrc, std::size_t blockLength);
    };

private:
    // Reads, deflates and writes every block in order; one of DeflaterStatus.
    int deflateBlocks(Totals& totals) const;

    const int m_input;
    const int m_output;
    const Settings m_settings;
};

} // namespace vondle
