// vondle-deflate: compresses standard input to standard output as one gzip member, on every core
// this process may use. "--level N" is zlib's level, 1-9 (6 without it). The engine starts it
// confined, as it starts the compressor, at the far end of the pipe from the TAR writer, with
// standard output already open on the archive it makes.

#include "engine/deflater/DeflaterStatus.h"
#include "engine/deflater/GzipDeflater.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

int usage() {
    std::fprintf(stderr, "usage: vondle-deflate [--level 1-9] < in > out.gz\n");
    return vondle::DeflaterStatus::usage;
}

} // namespace

int main(int argc, char** argv) {
    vondle::GzipDeflater::Settings settings;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--level") != 0 || i + 1 >= argc)
            return usage();
        const std::string level = argv[++i];
        if (level.size() != 1 || level[0] < '1' || level[0] > '9')
            return usage();
        settings.level = level[0] - '0';
    }
    settings.threads = vondle::GzipDeflater::availableCores();
    // A reader that went away ends the run with SIGPIPE, whatever the parent left set.
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipeSignal, nullptr);

    return vondle::GzipDeflater(STDIN_FILENO, STDOUT_FILENO, settings).run();
}
