// Times the listing parser on a recorded technical listing ("7zz l -slt" output), the way the
// engine meets it: the whole text in memory, parsed in one pass. Run by hand from bench/run-unpack.
//
//     vondle-parse-bench LISTING [ROUNDS]
//
// Prints the number of entries, the first parse (a fresh process, so every page of the result is
// new), the median of the following rounds, and how much the peak resident memory grew during the
// first parse.

#include "engine/EngineError.h"
#include "engine/ListingParser.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

long peakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The parse alone: the result is released after the clock stops.
double parseMilliseconds(const QByteArray& text, qsizetype& entries) {
    QElapsedTimer timer;
    timer.start();
    const vondle::ParsedListing listing = vondle::ListingParser::parse(text);
    const qint64 elapsed = timer.nsecsElapsed();
    entries = listing.entries.size();
    return static_cast<double>(elapsed) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vondle-parse-bench LISTING [ROUNDS]\n");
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
        const long before = peakKilobytes();
        const double first = parseMilliseconds(text, entries);
        const long growth = peakKilobytes() - before;
        std::vector<double> later;
        for (int round = 0; round < rounds; ++round)
            later.push_back(parseMilliseconds(text, entries));
        std::sort(later.begin(), later.end());
        std::printf("entries %lld, text %.1f MB, first parse %.1f ms, median of %d more %.1f ms, "
                    "peak memory growth %.1f MB\n",
                    static_cast<long long>(entries), static_cast<double>(text.size()) / 1e6, first,
                    rounds, later[later.size() / 2], static_cast<double>(growth) / 1024.0);
    } catch (const vondle::EngineError& error) {
        std::fprintf(stderr, "refused: %s\n", error.what());
        return 1;
    }
    return 0;
}
