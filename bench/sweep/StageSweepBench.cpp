// Times the removal of stale staging folders that every staging run does first: one scan of the
// folder it stages in. Run by hand:
//
//     vondle-sweep-bench [--dir DIR] [--entries N] [--rounds R]
//
// Fills DIR (bench/data/sweep-N by default, kept for later runs) with N entries as a busy
// Downloads folder has them: files with names of many lengths, a few folders, and among them
// some names that look like ours without being ours (a foreign ".varnholt-x", a link and a file
// named like a staging folder) and one staging folder that this program holds live. It then
// prints, with the page cache warm:
//
// - a plain readdir of the folder, the floor any scan of it pays;
// - the sweep with nothing to remove, the usual case (first round, median, worst);
// - the sweep that removes three staging folders that killed runs left (a lock file nobody
//   holds, a few partial files each), made afresh before every round.
//
// The goal is under 20 ms for 50,000 entries.

#include "engine/files/StageFolder.h"
#include "engine/files/StaleStages.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
    QString dir;
    int entries = 50'000;
    int rounds = 21;
};

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (i + 1 >= argc)
            return std::nullopt;
        if (argument == "--dir")
            options.dir = QFile::decodeName(argv[++i]);
        else if (argument == "--entries")
            options.entries = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--rounds")
            options.rounds = std::max(1, std::atoi(argv[++i]));
        else
            return std::nullopt;
    }
    if (options.dir.isEmpty())
        options.dir = QStringLiteral("bench/data/sweep-%1").arg(options.entries);
    return options;
}

bool touch(const QString& path, const QByteArray& contents = {}) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

QString stageName() {
    return QLatin1String(vondle::StageFolder::namePrefix) +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The folder's entries, made once; a marker written last records that they are complete.
bool fill(const Options& options) {
    const QDir dir(options.dir);
    const QString marker = dir.filePath(QStringLiteral(".complete"));
    if (QFile::exists(marker))
        return true;
    if (!QDir().mkpath(options.dir))
        return false;
    const int folders = options.entries / 1000;
    const int decoys = 3;
    for (int i = 0; i < options.entries - folders - decoys - 1; ++i) {
        // Names from 8 to about 60 bytes, as downloads and photos have them.
        const QString name = QStringLiteral("%1-%2.dat")
                                 .arg(QString(i % 7 * 8, QLatin1Char('n')))
                                 .arg(i, 6, 10, QLatin1Char('0'));
        if (!touch(dir.filePath(name)))
            return false;
    }
    for (int i = 0; i < folders; ++i)
        dir.mkdir(QStringLiteral("folder-%1").arg(i));
    dir.mkdir(QStringLiteral(".varnholt-x"));
    touch(dir.filePath(stageName()), "a file named like a staging folder");
    QFile::link(dir.filePath(QStringLiteral("folder-0")), dir.filePath(stageName()));
    return touch(marker);
}

// What a killed run leaves: a lock file that nobody holds, and partial results.
void leaveAbandonedStages(const QString& dir, int count) {
    for (int i = 0; i < count; ++i) {
        const QString stage = dir + QLatin1Char('/') + stageName();
        QDir().mkpath(stage + QStringLiteral("/output"));
        touch(stage + QStringLiteral("/.owner"));
        for (int part = 0; part < 4; ++part)
            touch(stage + QStringLiteral("/output/part%1.bin").arg(part), QByteArray(4096, 'p'));
    }
}

int plainScan(const QString& dir) {
    DIR* stream = ::opendir(QFile::encodeName(dir).constData());
    if (!stream)
        return -1;
    int count = 0;
    while (::readdir(stream))
        ++count;
    ::closedir(stream);
    return count;
}

struct Timings {
    std::vector<double> milliseconds;
    int result = 0;

    double median() const {
        std::vector<double> sorted = milliseconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double worst() const { return *std::max_element(milliseconds.begin(), milliseconds.end()); }
};

Timings timeRounds(int rounds, const std::function<int()>& work,
                   const std::function<void()>& before = {}) {
    Timings timings;
    for (int round = 0; round < rounds; ++round) {
        if (before)
            before();
        QElapsedTimer timer;
        timer.start();
        timings.result = work();
        timings.milliseconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return timings;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: vondle-sweep-bench [--dir DIR] [--entries N] [--rounds R]\n");
        return 2;
    }
    if (!fill(*options)) {
        std::fprintf(stderr, "cannot fill %s\n", qPrintable(options->dir));
        return 1;
    }
    // A live run's staging folder, held for the whole benchmark: every sweep must leave it.
    const vondle::StageFolder live =
        vondle::StageFolder::make(options->dir, vondle::StageFolder::Sweep::Skip);
    const int entries = plainScan(options->dir) - 2;
    std::printf("folder: %s, %d entries (one of them a live staging folder)\n",
                qPrintable(QDir(options->dir).absolutePath()), entries);

    plainScan(options->dir); // the page cache, for every figure alike
    const Timings plain = timeRounds(options->rounds, [&] { return plainScan(options->dir); });
    const Timings idle =
        timeRounds(options->rounds, [&] { return vondle::StaleStages::sweep(options->dir); });
    const Timings abandoned = timeRounds(
        options->rounds, [&] { return vondle::StaleStages::sweep(options->dir); },
        [&] { leaveAbandonedStages(options->dir, 3); });

    std::printf("%-44s median %6.2f ms, worst %6.2f ms\n",
                "plain readdir of the folder:", plain.median(), plain.worst());
    std::printf("%-44s median %6.2f ms, worst %6.2f ms, first %6.2f ms (removed %d)\n",
                "sweep, nothing to remove:", idle.median(), idle.worst(), idle.milliseconds.front(),
                idle.result);
    std::printf("%-44s median %6.2f ms, worst %6.2f ms (removed %d per round)\n",
                "sweep, 3 abandoned staging folders:", abandoned.median(), abandoned.worst(),
                abandoned.result);
    if (!QFileInfo::exists(live.path())) {
        std::fprintf(stderr, "the live staging folder was removed\n");
        return 1;
    }
    return idle.result == 0 && abandoned.result == 3 ? 0 : 1;
}
