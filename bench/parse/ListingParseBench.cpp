// Times the listing parser on a recorded technical listing ("7zz l -slt" output), the way the
// engine meets it: the whole text in memory, parsed in one pass. Run by hand from bench/run-unpack.
//
//     vondle-parse-bench LISTING [ROUNDS] [NAME-ENCODING]
//
// NAME-ENCODING (auto by default, or any other name that `--name-encoding` of vondle-cli takes)
// is how ZIP names stored without a Unicode mark are read; bench/run-legacy-names compares auto
// with utf-8, which keeps the names' bytes.
//
// Prints the number of entries; the first parse, in a fresh process where every page the result
// takes is touched for the first time, with the page faults it took; the median of the following
// rounds, the parser's own time, which reuse memory that the allocator is told to keep (by
// default it hands large blocks back after each round and every round faults them in again); and
// how much the peak resident memory grew during the first parse.
//
// First touches are cheap on bare metal, about a microsecond a page, but in a virtual machine
// whose host backs guest memory lazily one can cost 20 microseconds, and a 100,000-entry result
// touches about 5,000 pages.

#include "engine/EngineError.h"
#include "engine/listing/ListingParser.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <optional>
#include <sys/resource.h>
#include <vector>

namespace {

rusage usageNow() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage;
}

// The parse alone: the result is released after the clock stops.
double parseMilliseconds(const QByteArray& text, vondle::NameEncoding::Choice names,
                         qsizetype& entries) {
    QElapsedTimer timer;
    timer.start();
    const vondle::ParsedListing listing = vondle::ListingParser::parse(text, names);
    const qint64 elapsed = timer.nsecsElapsed();
    entries = listing.entries.size();
    return static_cast<double>(elapsed) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vondle-parse-bench LISTING [ROUNDS] [NAME-ENCODING]\n");
        return 2;
    }
    const std::optional<vondle::NameEncoding::Choice> names =
        argc > 3 ? vondle::NameEncoding::named(QString::fromUtf8(argv[3]))
                 : vondle::NameEncoding::Choice::Auto;
    if (!names) {
        std::fprintf(stderr, "unknown name encoding %s\n", argv[3]);
        return 2;
    }
    QFile file(QFile::decodeName(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray text = file.readAll();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    try {
        qsizetype entries = 0;
        const rusage before = usageNow();
        const double first = parseMilliseconds(text, *names, entries);
        const rusage after = usageNow();
        // Keep what the rounds free, so that the following rounds time the parser rather than the
        // page faults of fresh memory.
        ::mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
        ::mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
        std::vector<double> later;
        for (int round = 0; round < rounds; ++round)
            later.push_back(parseMilliseconds(text, *names, entries));
        std::sort(later.begin(), later.end());
        std::printf("entries %lld, text %.1f MB, first parse %.1f ms (%ld page faults), median of "
                    "%d more %.1f ms, peak memory growth %.1f MB\n",
                    static_cast<long long>(entries), static_cast<double>(text.size()) / 1e6, first,
                    after.ru_minflt - before.ru_minflt, rounds, later[later.size() / 2],
                    static_cast<double>(after.ru_maxrss - before.ru_maxrss) / 1024.0);
    } catch (const vondle::EngineError& error) {
        std::fprintf(stderr, "refused: %s\n", error.what());
        return 1;
    }
    return 0;
}
