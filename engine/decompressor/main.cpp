// vondle-decompress: decodes the gzip or lzip stream on standard input to standard output,
// telling the format by its first bytes; with "--progress", tells on standard error how much of
// the input has been read. The engine starts it confined, as it starts the compressor, in the
// first place of a compressed TAR's pipe.

#include "engine/decompressor/DecompressorStatus.h"
#include "engine/decompressor/GzipInflater.h"
#include "engine/decompressor/LzipDecoder.h"
#include "engine/decompressor/PeekedInput.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <unistd.h>

namespace {

constexpr std::array<std::uint8_t, 2> gzipMagic = {0x1f, 0x8b};
constexpr std::array<std::uint8_t, 4> lzipMagic = {'L', 'Z', 'I', 'P'};

template <std::size_t size>
bool startsWith(std::span<const std::uint8_t> head, const std::array<std::uint8_t, size>& magic) {
    return head.size() >= size && std::equal(magic.begin(), magic.end(), head.begin());
}

template <class Decoder>
int decode(int input, bool progress) {
    Decoder decoder(input, STDOUT_FILENO);
    if (progress)
        decoder.reportProgressTo(STDERR_FILENO);
    return decoder.run();
}

int decode(bool progress) {
    vondle::PeekedInput input(STDIN_FILENO);
    if (!input.peek(lzipMagic.size())) {
        std::fprintf(stderr, "vondle-decompress: cannot read the input errno=%d\n", errno);
        return vondle::DecompressorStatus::readFailed;
    }
    if (startsWith(input.head(), gzipMagic))
        return decode<vondle::GzipInflater>(input.fd(), progress);
    if (startsWith(input.head(), lzipMagic))
        return decode<vondle::LzipDecoder>(input.fd(), progress);
    std::fprintf(stderr, "vondle-decompress: %s\n",
                 input.head().empty() ? "empty" : "neither gzip nor lzip");
    return vondle::DecompressorStatus::damaged;
}

} // namespace

int main(int argc, char** argv) {
    bool progress = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--progress") != 0) {
            std::fprintf(stderr, "usage: vondle-decompress [--progress] < in.gz|in.lz > out\n");
            return vondle::DecompressorStatus::usage;
        }
        progress = true;
    }
    // A reader that went away ends the run with SIGPIPE, whatever the parent left set.
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipeSignal, nullptr);

    return decode(progress);
}
