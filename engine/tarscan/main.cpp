// vondle-tarscan: reads the TAR stream on standard input and writes to standard output one line
// for each member that GNU tar stored sparse in a pax header (dialects 0.0, 0.1 and 1.0), which
// the compressor unpacks as its condensed bytes only; TarScanner.h describes the line. The engine
// starts it confined, on the archive's descriptor or on a decompressor's pipe, after a listing
// showed a sign of such members.

#include "engine/tarscan/TarScanStatus.h"
#include "engine/tarscan/TarScanner.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char**) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: vondle-tarscan < in.tar > sparse-members\n");
        return vondle::TarScanStatus::usage;
    }
    // A reader that went away ends the run with SIGPIPE, whatever the parent left set.
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipeSignal, nullptr);

    return vondle::TarScanner(STDIN_FILENO, STDOUT_FILENO).run();
}
