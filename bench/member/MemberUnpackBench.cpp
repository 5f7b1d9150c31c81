// Times taking members out of an archive the program has already looked into, as the preview
// does: one listing first, then, paired round by round,
//
// - one member unpacked alone by the engine (what opening a file from the preview and dragging
//   it out do) against `7zz e -so ARCHIVE MEMBER > FILE`, the raw compressor's own fastest way;
// - with --all, every top-level entry chosen (Ctrl+A, "解压所选") against a whole extraction of
//   the same archive by the engine.
//
// Run by hand:
//
//     vondle-member-bench [--rounds R] [--all] ARCHIVE MEMBER
//
// It prints the median of each side and the median of the paired ratios. The page cache is
// warm: the archive is read once before the rounds.

#include "engine/ArchiveEngine.h"
#include "engine/ResourceFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vondle;

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double seconds(const std::function<void()>& run) {
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e9;
}

struct Pair {
    const char* name;
    std::function<void()> ours;
    std::function<void()> yardstick;
};

void report(const Pair& pair, int rounds) {
    std::vector<double> ours;
    std::vector<double> yardstick;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(seconds(pair.ours));
        yardstick.push_back(seconds(pair.yardstick));
        ratios.push_back(ours.back() / yardstick.back());
    }
    std::printf("%-28s vondle %8.1f ms   yardstick %8.1f ms   ratio %.3f (min %.3f, max %.3f)\n",
                pair.name, median(ours) * 1000, median(yardstick) * 1000, median(ratios),
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
}

QStringList topLevel(const QList<ArchiveEntry>& entries) {
    QStringList names;
    QSet<QString> seen;
    for (const ArchiveEntry& entry : entries) {
        const QString head = entry.path.section(QLatin1Char('/'), 0, 0);
        if (!seen.contains(head)) {
            seen.insert(head);
            names << head;
        }
    }
    return names;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    int rounds = 11;
    bool all = false;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--rounds")); at >= 0) {
        rounds = std::max(1, arguments.value(at + 1).toInt());
        arguments.remove(at, 2);
    }
    all = arguments.removeAll(QStringLiteral("--all")) > 0;
    if (arguments.size() != 2) {
        std::fputs("usage: vondle-member-bench [--rounds R] [--all] ARCHIVE MEMBER\n", stderr);
        return 2;
    }
    const QString archive = QDir(arguments.at(0)).absolutePath();
    const QString member = arguments.at(1);
    const QString compressor = ResourceFolder::bundledCompressor();
    QTemporaryDir scratch(QFileInfo(archive).absolutePath() +
                          QStringLiteral("/member-bench-XXXXXX"));
    int made = 0;
    const auto fresh = [&] {
        return scratch.filePath(QString::number(++made));
    };

    ArchiveEngine engine(compressor);
    const QList<ArchiveEntry> entries = engine.list(archive, {});
    const auto raw = [&] {
        QProcess process;
        process.setStandardOutputFile(fresh());
        process.start(compressor, {QStringLiteral("e"), QStringLiteral("-so"), archive, member});
        process.waitForFinished(-1);
    };
    const auto one = [&] {
        engine.extract(archive, fresh(), {}, {}, {}, NameCollision::Refuse, {member});
    };
    raw();
    report({"one member", one, raw}, rounds);
    if (all) {
        const QStringList everything = topLevel(entries);
        const auto chosen = [&] {
            engine.extract(archive, fresh(), {}, {}, {}, NameCollision::Refuse, everything);
        };
        const auto whole = [&] {
            engine.extract(archive, fresh(), {}, {}, {});
        };
        report({"all chosen vs whole", chosen, whole}, rounds);
    }
    return 0;
}
