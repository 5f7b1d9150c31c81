// vondle-decompress: decodes the gzip stream on standard input to standard output; with
// "--progress", tells on standard error how much of the input has been read. The engine starts
// it confined, as it starts the compressor, in the first place of a compressed TAR's pipe.

#include "engine/decompressor/DecompressorStatus.h"
#include "engine/decompressor/GzipInflater.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    bool progress = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--progress") != 0) {
            std::fprintf(stderr, "usage: vondle-decompress [--progress] < in.gz > out\n");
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

    vondle::GzipInflater inflater(STDIN_FILENO, STDOUT_FILENO);
    if (progress)
        inflater.reportProgressTo(STDERR_FILENO);
    return inflater.run();
}
