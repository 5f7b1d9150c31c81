// Times full redraws of the two views that can grow long: the history view with a full history
// (30 results) and the result card's failed-item list with 1,000 items. Both live in the real
// main window at its default size, over a real model: the history comes from a history file
// written here, the failures from a real extraction batch of damaged archives run by the
// bundled compressor.
//
//   QT_QPA_PLATFORM=offscreen vondle-results-bench [--failures N] [--rounds N]
//
// Prints, for each view, the first redraw and the median of the following ones in milliseconds;
// for the failed list also the time a layout of all its items takes (as each new failure causes
// it, and at a new width, where every item is measured afresh), and the worst gap of the event
// loop while the batch reported its failures one by one.

#include "model/AppModel.h"
#include "model/HistoryStore.h"
#include "ui/cards/HistoryView.h"
#include "ui/cards/ResultCard.h"
#include "ui/lists/FailedJobsView.h"
#include "ui/theme/LightAppearance.h"
#include "ui/window/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vondle;

namespace {

struct Timing {
    double first = 0;
    double median = 0;
};

double elapsedMs(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// grab() repaints the whole widget into a fresh pixmap: a full redraw, nothing cached.
Timing timeRedraws(QWidget& widget, int rounds) {
    std::vector<double> times;
    for (int i = 0; i <= rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QPixmap picture = widget.grab();
        times.push_back(elapsedMs(timer));
        if (picture.isNull())
            std::fprintf(stderr, "empty picture\n");
    }
    Timing result;
    result.first = times.front();
    std::vector<double> rest(times.begin() + 1, times.end());
    std::sort(rest.begin(), rest.end());
    result.median = rest[rest.size() / 2];
    return result;
}

void settle(QApplication& app, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        app.processEvents(QEventLoop::AllEvents, 10);
}

QList<JobResult> fullHistory(const QString& folder) {
    QList<JobResult> results;
    for (int i = 0; i < HistoryStore::capacity; ++i) {
        JobResult result;
        result.id = QUuid::createUuid();
        const bool compressed = i % 2 == 0;
        result.name = compressed ? QStringLiteral("项目资料 %1.zip").arg(i)
                                 : QStringLiteral("照片备份 %1 已解压").arg(i);
        result.kind = compressed ? JobKind::Compress : JobKind::Extract;
        result.date = QDateTime::currentDateTime().addSecs(-60 * i);
        result.outputURL = folder + QLatin1Char('/') + result.name;
        result.inputBytes = 12'500'000 + i * 1000;
        result.outputBytes = 7'300'000 + i * 700;
        results << result;
    }
    return results;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int failures = 1000;
    int rounds = 9;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QStringLiteral("--failures"))
            failures = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == QStringLiteral("--rounds"))
            rounds = std::max(1, arguments[i + 1].toInt());
    }

    QTemporaryDir dir;
    const QString history = dir.filePath(QStringLiteral("state/history.json"));
    if (const auto failure = HistoryStore::save(history, fullHistory(dir.path()))) {
        std::fprintf(stderr, "cannot write the history: %s\n", qPrintable(*failure));
        return 1;
    }
    AppModel model(std::nullopt, history);
    LightAppearance::apply(app);
    MainWindow window(model);
    window.show();
    settle(app, 300);

    model.setMode(WorkMode::History);
    settle(app, 100);
    auto* historyView = window.findChild<HistoryView*>(QStringLiteral("historyView"));
    const Timing historyTiming = timeRedraws(*historyView, rounds);
    std::printf("history view, %lld results, %dx%d: first %.1f ms, median %.1f ms\n",
                static_cast<long long>(model.history().results().size()), historyView->width(),
                historyView->height(), historyTiming.first, historyTiming.median);

    model.setMode(WorkMode::Extract);
    QStringList archives;
    for (int i = 0; i < failures; ++i) {
        const QString path = dir.filePath(QStringLiteral("damaged/归档 %1.zip").arg(i));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("not an archive") < 0)
            return 1;
        archives << path;
    }
    model.addFiles(archives, true);
    auto* list = window.findChild<FailedJobsView*>(QStringLiteral("failedList"));
    // Every failure reaches the list as it happens and makes it lay out all items again: watch
    // the event loop for stalls meanwhile, as vondle-stall-probe does.
    QElapsedTimer batch;
    QElapsedTimer sinceTick;
    double worstGap = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        worstGap = std::max(worstGap, elapsedMs(sinceTick));
        sinceTick.start();
    });
    batch.start();
    sinceTick.start();
    probe.start(5);
    model.start();
    while (model.job().isBusy())
        app.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    probe.stop();
    std::printf("extraction batch of %d damaged archives: %.1f s, worst event-loop gap %.1f ms\n",
                failures, elapsedMs(batch) / 1000, worstGap);

    // Each failure made the list lay out all its items again, measuring only the new one; time
    // such a relayout, and one at a width the list has not had, where every item is measured.
    QElapsedTimer layout;
    layout.start();
    list->doItemsLayout();
    const double relayoutMs = elapsedMs(layout);
    list->resize(list->width() - 1, list->height());
    layout.start();
    list->doItemsLayout();
    const double coldLayoutMs = elapsedMs(layout);
    settle(app, 100);
    auto* card = window.findChild<ResultCard*>(QStringLiteral("resultCard"));
    const Timing listTiming = timeRedraws(*list, rounds);
    const Timing cardTiming = timeRedraws(*card, rounds);
    std::printf("failed list, %d items, %dx%d: relayout %.1f ms, at a new width %.1f ms; redraw "
                "first %.1f ms, median %.1f ms\n",
                list->model()->rowCount(), list->width(), list->height(), relayoutMs, coldLayoutMs,
                listTiming.first, listTiming.median);
    std::printf("result card with that list, %dx%d: redraw first %.1f ms, median %.1f ms\n",
                card->width(), card->height(), cardTiming.first, cardTiming.median);
    return 0;
}
