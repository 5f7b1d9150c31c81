// Measures the archive preview sheet through the real model and window: how long it takes from
// the preview state's isShowing becoming true to the sheet's first painted frame, for a listing of
// many entries and for a small one; how long the user-interface thread stalls while the large
// listing is scrolled to its end and back; and how much memory the open sheet adds beyond the
// entries themselves.
//
//   vondle-preview-bench [--entries N] [--small N] [--rounds R] [--data DIR]
//
// The archives (ZIP, made by the bundled 7zz from a generated tree of tiny files, with exactly N
// entries counting the folders) are kept in DIR/preview (default bench/data/preview) and reused.

#include "engine/ResourceFolder.h"
#include "model/AppModel.h"
#include "ui/dialogs/ArchivePreviewSheet.h"
#include "ui/lists/PreviewListView.h"
#include "ui/theme/LightAppearance.h"
#include "ui/window/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vondle;

namespace {

struct Options {
    int entries = 100'000;
    int small = 10;
    int rounds = 21;
    QString data = QStringLiteral("bench/data");
};

std::optional<Options> parse(const QStringList& arguments) {
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (i + 1 >= arguments.size())
            return std::nullopt;
        const QString value = arguments[++i];
        if (name == QStringLiteral("--entries"))
            options.entries = value.toInt();
        else if (name == QStringLiteral("--small"))
            options.small = value.toInt();
        else if (name == QStringLiteral("--rounds"))
            options.rounds = value.toInt();
        else if (name == QStringLiteral("--data"))
            options.data = value;
        else
            return std::nullopt;
    }
    if (options.entries < 2 || options.small < 2 || options.rounds < 1)
        return std::nullopt;
    return options;
}

// A ZIP with exactly `entries` members: one folder per thousand entries (at least one), the
// rest tiny files spread over them. Made once and reused.
QString archiveOf(const QString& folder, int entries) {
    const QString archive = QStringLiteral("%1/entries-%2.zip").arg(folder).arg(entries);
    const QString marker = QStringLiteral("%1/.entries-%2.complete").arg(folder).arg(entries);
    if (QFile::exists(archive) && QFile::exists(marker))
        return archive;
    QFile::remove(archive);
    std::fprintf(stderr, "making %s …\n", qPrintable(archive));
    QTemporaryDir tree(folder + QStringLiteral("/tree-XXXXXX"));
    const int folders = std::max(1, entries / 1000);
    QStringList names;
    for (int f = 0; f < folders; ++f) {
        names << QStringLiteral("d%1").arg(f, 3, 10, QLatin1Char('0'));
        QDir().mkpath(tree.filePath(names.last()));
    }
    for (int i = 0; i < entries - folders; ++i) {
        QFile file(tree.filePath(QStringLiteral("%1/f%2.txt").arg(names[i % folders]).arg(i)));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(i)) < 0)
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
    QProcess zip;
    zip.setWorkingDirectory(tree.path());
    zip.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    zip.setStandardOutputFile(QProcess::nullDevice());
    zip.start(ResourceFolder::bundledCompressor(),
              QStringList{QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-tzip"),
                          QStringLiteral("-mx=0"), archive}
                  << names);
    if (!zip.waitForFinished(-1) || zip.exitCode() != 0)
        qFatal("7zz could not make %s", qPrintable(archive));
    QFile(marker).open(QIODevice::WriteOnly);
    return archive;
}

qint64 heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<qint64>(info.uordblks + info.hblkhd);
}

qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

// CPU time this thread has used: set against the wall-clock time of the same interval, it tells
// work on the user-interface thread from waiting (for the display server, or for a core).
qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

double mib(qint64 bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Watches the sheet and the model: when the listing arrives, when the preview starts showing,
// and when the sheet's first frame after that has been painted and flushed.
class Watch final : public QObject {
    Q_DISABLE_COPY_MOVE(Watch)

public:
    explicit Watch(AppModel& model)
        : m_model(model) {
        m_clock.start();
        // Connected before the window exists, so these run before the sheet's own reactions.
        connect(&model.preview(), &PreviewState::entriesChanged, this, [this] {
            m_entriesAt = m_clock.nsecsElapsed();
            if (onEntries)
                onEntries();
        });
        connect(&model.preview(), &PreviewState::showingChanged, this, [this] {
            if (!m_model.preview().isShowing())
                return;
            m_showingAt = m_clock.nsecsElapsed();
            m_showingCpu = threadCpuNs();
        });
    }

    void watch(QWidget* sheet) { sheet->installEventFilter(this); }
    void reset() {
        m_calledAt = m_entriesAt = m_showingAt = m_paintedAt = m_showingCpu = m_paintedCpu = -1;
    }
    void called() { m_calledAt = m_clock.nsecsElapsed(); }
    double fromCall() const { return static_cast<double>(m_paintedAt - m_calledAt) / 1e6; }
    double listedFromCall() const { return static_cast<double>(m_entriesAt - m_calledAt) / 1e6; }
    bool painted() const { return m_paintedAt >= 0; }
    double fromShowing() const { return static_cast<double>(m_paintedAt - m_showingAt) / 1e6; }
    double fromEntries() const { return static_cast<double>(m_paintedAt - m_entriesAt) / 1e6; }
    double cpuFromShowing() const { return static_cast<double>(m_paintedCpu - m_showingCpu) / 1e6; }

    std::function<void()> onEntries;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_showingAt >= 0 && m_paintedAt < 0 && !m_queued) {
            m_queued = true;
            // Queued: it runs once this paint, and the flush of the frame, are done.
            QTimer::singleShot(0, this, [this] {
                m_paintedAt = m_clock.nsecsElapsed();
                m_paintedCpu = threadCpuNs();
                m_queued = false;
            });
        }
        return false;
    }

private:
    AppModel& m_model;
    QElapsedTimer m_clock;
    qint64 m_calledAt = -1;
    qint64 m_entriesAt = -1;
    qint64 m_showingAt = -1;
    qint64 m_paintedAt = -1;
    qint64 m_showingCpu = -1;
    qint64 m_paintedCpu = -1;
    bool m_queued = false;
};

void spin(const std::function<bool()>& done, int limitMs = 60'000) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!done())
        qFatal("timed out");
}

void settle(int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Opens the preview of `archive` and waits for the sheet's first frame.
void open(AppModel& model, Watch& watch, const QString& archive) {
    watch.reset();
    model.clearFiles();
    model.addFiles({archive}, true);
    spin([&] { return !model.job().isBusy(); });
    watch.called();
    model.previewArchive();
    spin([&] {
        return watch.painted() || (!model.job().isBusy() && model.statusLine().errorMessage());
    });
    if (model.statusLine().errorMessage())
        qFatal("the preview failed: %s", qPrintable(*model.statusLine().errorMessage()));
    spin([&] { return !model.job().isBusy(); });
}

void close(AppModel& model) {
    model.preview().setShowing(false);
    settle(100);
}

struct Stalls {
    double worst = 0;
    double p99 = 0;
    size_t ticks = 0;
};

// Scrolls the list to its end and back, first in one jump each way (End, Home), then dragging
// the scroll bar's handle through the whole range in 120 steps a frame apart each way, while a
// 5 ms timer measures the gaps in the event loop.
Stalls scrollThrough(QListView& list) {
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> gaps;
    qint64 last = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last != 0)
            gaps.push_back(now - last);
        last = now;
    });
    probe.start(5);
    settle(100);
    QScrollBar* bar = list.verticalScrollBar();
    list.scrollToBottom();
    settle(200);
    list.scrollToTop();
    settle(200);
    constexpr int steps = 120;
    for (int direction : {1, -1}) {
        for (int step = 1; step <= steps; ++step) {
            const int position = direction > 0 ? step : steps - step;
            bar->setValue(static_cast<int>(qint64(bar->maximum()) * position / steps));
            settle(16);
        }
    }
    settle(100);
    probe.stop();
    std::sort(gaps.begin(), gaps.end());
    Stalls result;
    result.ticks = gaps.size();
    if (!gaps.empty()) {
        result.worst = static_cast<double>(gaps.back()) / 1e6;
        result.p99 = static_cast<double>(gaps[gaps.size() * 99 / 100]) / 1e6;
    }
    return result;
}

// Notes when a widget's next paint, and the flush of its frame, are done.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QWidget& widget) { widget.installEventFilter(this); }
    void arm() { m_painted = false; }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_painted)
            QTimer::singleShot(0, this, [this] { m_painted = true; });
        return false;
    }

private:
    bool m_painted = true;
};

// Types into the open sheet's search field, one key at a time, each from the key press to the
// list's painted frame: on into ever fewer matches, then back out to the whole listing (where
// the first character matches every file), in ms.
std::vector<double> typeInSearch(ArchivePreviewSheet& sheet) {
    QLineEdit& field = *sheet.searchField();
    field.clear();
    settle(100);
    PaintWatch frames(*sheet.list()->viewport());
    QElapsedTimer clock;
    std::vector<double> times;
    const auto key = [&](int code, const QString& text) {
        frames.arm();
        clock.start();
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&field, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&field, &release);
        spin([&] { return frames.painted(); });
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        settle(50);
    };
    const QString typed = QStringLiteral("f1234");
    for (const QChar character : typed)
        key(character.unicode() == u'f' ? Qt::Key_F : Qt::Key_0 + (character.unicode() - u'0'),
            QString(character));
    for (qsizetype i = 0; i < typed.size(); ++i)
        key(Qt::Key_Backspace, {});
    field.clear();
    settle(100);
    return times;
}

// The heap the entries take on their own: a deep copy of them, measured.
qint64 entriesFootprint(const QList<ArchiveEntry>& entries) {
    malloc_trim(0);
    const qint64 before = heapInUse();
    QList<ArchiveEntry> copy;
    copy.reserve(entries.size());
    for (const ArchiveEntry& entry : entries)
        copy.append({QString(entry.id.constData(), entry.id.size()),
                     QString(entry.path.constData(), entry.path.size()), entry.size,
                     entry.isDirectory});
    return heapInUse() - before;
}

// The wall time of `vondle-cli list ARCHIVE`, its output thrown away: what a user of the
// command line waits for the same listing.
double cliListMs(const QString& archive) {
    QProcess cli;
    cli.setStandardOutputFile(QProcess::nullDevice());
    cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    cli.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vondle-cli"),
              {QStringLiteral("list"), archive});
    if (!cli.waitForFinished(-1) || cli.exitCode() != 0)
        qFatal("vondle-cli list failed on %s", qPrintable(archive));
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto options = parse(app.arguments().mid(1));
    if (!options) {
        std::fprintf(stderr, "usage: vondle-preview-bench [--entries N] [--small N] [--rounds R] "
                             "[--data DIR]\n");
        return 2;
    }
    const QString folder = QDir(options->data).absoluteFilePath(QStringLiteral("preview"));
    QDir().mkpath(folder);
    const QString large = archiveOf(folder, options->entries);
    const QString small = archiveOf(folder, options->small);

    LightAppearance::apply(app);
    QTemporaryDir state;
    AppModel model(std::nullopt, state.filePath(QStringLiteral("history.json")));
    Watch watch(model);
    MainWindow window(model);
    watch.watch(window.previewSheet());
    window.show();
    settle(500);

    // Memory: from the moment the listing reached the model to the sheet open and scrolled through.
    malloc_trim(0);
    const qint64 baseResident = residentBytes();
    qint64 heapAtEntries = 0;
    qint64 residentAtEntries = 0;
    watch.onEntries = [&] {
        malloc_trim(0);
        heapAtEntries = heapInUse();
        residentAtEntries = residentBytes();
    };
    open(model, watch, large);
    watch.onEntries = nullptr;
    if (model.preview().entries().size() != options->entries)
        qFatal("the listing holds %lld entries",
               static_cast<long long>(model.preview().entries().size()));
    const Stalls stalls = scrollThrough(*window.previewSheet()->list());
    malloc_trim(0);
    const qint64 heapOpen = heapInUse();
    const qint64 residentOpen = residentBytes();
    const qint64 footprint = entriesFootprint(model.preview().entries());
    std::vector<double> keystrokes;
    for (int round = 0; round < options->rounds; ++round) {
        const std::vector<double> typed = typeInSearch(*window.previewSheet());
        keystrokes.insert(keystrokes.end(), typed.begin(), typed.end());
    }
    close(model);

    // Time to the first frame, in alternating rounds after one untimed round of each.
    open(model, watch, small);
    close(model);
    std::vector<double> largeShowing, largeEntries, largeCpu, smallShowing, smallEntries, smallCpu;
    std::vector<double> largeCall, largeListed, largeCli;
    for (int round = 0; round < options->rounds; ++round) {
        for (const bool isLarge : {round % 2 == 0, round % 2 != 0}) {
            open(model, watch, isLarge ? large : small);
            (isLarge ? largeShowing : smallShowing).push_back(watch.fromShowing());
            (isLarge ? largeEntries : smallEntries).push_back(watch.fromEntries());
            (isLarge ? largeCpu : smallCpu).push_back(watch.cpuFromShowing());
            if (isLarge) {
                largeCall.push_back(watch.fromCall());
                largeListed.push_back(watch.listedFromCall());
            }
            close(model);
        }
        largeCli.push_back(cliListMs(large));
    }

    std::printf("platform: %s, %d rounds\n", qPrintable(QGuiApplication::platformName()),
                options->rounds);
    std::printf("first frame after isShowing, median ms: %d entries %.1f, %d entries %.1f "
                "(ratio %.2f)\n",
                options->entries, median(largeShowing), options->small, median(smallShowing),
                median(largeShowing) / std::max(0.001, median(smallShowing)));
    std::printf("first frame after the listing reached the model, median ms: %d entries %.1f, "
                "%d entries %.1f\n",
                options->entries, median(largeEntries), options->small, median(smallEntries));
    std::printf("user-interface thread CPU time in that interval, median ms: %d entries %.1f, %d "
                "entries %.1f\n",
                options->entries, median(largeCpu), options->small, median(smallCpu));
    std::printf("%d entries, median ms: from the preview's start to its first frame %.1f (the "
                "listing reached the model after %.1f); vondle-cli list %.1f (ratio %.2f)\n",
                options->entries, median(largeCall), median(largeListed), median(largeCli),
                median(largeCall) / std::max(0.001, median(largeCli)));
    std::printf("each round, %d entries (after isShowing):", options->entries);
    for (double value : largeShowing)
        std::printf(" %.1f", value);
    std::printf("\neach round, %d entries (after isShowing):", options->small);
    for (double value : smallShowing)
        std::printf(" %.1f", value);
    std::printf("\nscrolling %d entries to the end and back: worst event-loop gap %.1f ms, p99 "
                "%.1f ms (timer period 5 ms, %zu ticks)\n",
                options->entries, stalls.worst, stalls.p99, stalls.ticks);
    std::printf("search on %d entries, key press to painted rows: median %.1f ms, worst %.1f ms "
                "(%zu keystrokes)\n",
                options->entries, median(keystrokes),
                *std::max_element(keystrokes.begin(), keystrokes.end()), keystrokes.size());
    std::printf("each keystroke, ms:");
    for (double value : keystrokes)
        std::printf(" %.1f", value);
    std::printf("\n");
    std::printf("memory: entries themselves %.1f MiB (heap of a deep copy); added by the open "
                "sheet beyond them: heap %.1f MiB, resident %.1f MiB; resident before the "
                "preview %.1f MiB, with the sheet open %.1f MiB\n",
                mib(footprint), mib(heapOpen - heapAtEntries),
                mib(residentOpen - residentAtEntries), mib(baseResident), mib(residentOpen));
    return 0;
}
