// vondle-tarscan: reads the TAR stream on standard input, in one of two modes.
//
// Without arguments it writes to standard output one line for each member that GNU tar stored
// sparse in a pax header (dialects 0.0, 0.1 and 1.0), which the compressor unpacks as its
// condensed bytes only; TarScanner.h describes the line. The engine starts it confined, on the
// archive's descriptor or on a decompressor's pipe, after a listing showed a sign of such
// members.
//
// With --without-records it writes to standard output the same TAR less its access lists,
// extended attributes, inode metadata, names records and volume labels, each with its data and
// its own extension headers, every other byte unchanged; TarFilter.h tells more. The engine
// starts it confined, on the archive's or a decoded TAR's descriptor, with the compressor
// unpacking what it writes, after a listing showed such records.

#include "engine/tarscan/TarFilter.h"
#include "engine/tarscan/TarScanStatus.h"
#include "engine/tarscan/TarScanner.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr const char* usage = "usage: vondle-tarscan < in.tar > sparse-members\n"
                              "       vondle-tarscan --without-records < in.tar > out.tar\n";

} // namespace

int main(int argc, char** argv) {
    const bool filter = argc == 2 && std::strcmp(argv[1], "--without-records") == 0;
    if (argc != 1 && !filter) {
        std::fputs(usage, stderr);
        return vondle::TarScanStatus::usage;
    }
    // A reader that went away ends the run with SIGPIPE, whatever the parent left set.
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipeSignal, nullptr);

    if (filter)
        return vondle::TarFilter(STDIN_FILENO, STDOUT_FILENO).run();
    return vondle::TarScanner(STDIN_FILENO, STDOUT_FILENO).run();
}
