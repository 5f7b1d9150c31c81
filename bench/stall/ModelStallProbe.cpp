// Drives the application model through one compression and watches its event loop: a timer
// asks to fire every 5 ms, and every gap between two firings beyond that is a stall of the
// user-interface thread. It also counts how often progress reached the model per second.
// With --window, the real main window shows the job, so its repaints are measured too.
//
//   vondle-stall-probe INPUT... [--format zip|7z|tar|tar.gz] [--level 0-9] [--window]
//
// Prints the worst stall, the 99th-percentile gap, the progress updates of the whole job and the
// most seen within any one second.

#include "model/AppModel.h"
#include "ui/theme/LightAppearance.h"
#include "ui/window/MainWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace vondle;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bool withWindow = false;
    QStringList inputs;
    ArchiveFormat format = ArchiveFormat::Zip;
    std::optional<qint64> level;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--window")) {
            withWindow = true;
        } else if (arguments[i] == QStringLiteral("--format") && i + 1 < arguments.size()) {
            const QString name = arguments[++i];
            format = name == QStringLiteral("7z")       ? ArchiveFormat::SevenZip
                     : name == QStringLiteral("tar")    ? ArchiveFormat::Tar
                     : name == QStringLiteral("tar.gz") ? ArchiveFormat::TarGzip
                                                        : ArchiveFormat::Zip;
        } else if (arguments[i] == QStringLiteral("--level") && i + 1 < arguments.size()) {
            level = arguments[++i].toLongLong();
        } else {
            inputs << QFileInfo(arguments[i]).absoluteFilePath();
        }
    }
    if (inputs.isEmpty()) {
        std::fprintf(
            stderr, "usage: vondle-stall-probe INPUT... [--format zip|7z|tar|tar.gz] [--level 0-9] "
                    "[--window]\n");
        return 2;
    }

    QTemporaryDir out;
    QTemporaryDir state;
    AppModel model(std::nullopt, state.filePath(QStringLiteral("history.json")));
    model.addFiles(inputs, false);
    model.settings().setFormat(format);
    if (level)
        model.settings().setCompressionLevel(*level);
    model.settings().setOutputDirectory(out.path());
    std::unique_ptr<MainWindow> window;
    if (withWindow) {
        LightAppearance::apply(app);
        window = std::make_unique<MainWindow>(model);
        window->show();
        // The window's first frames are its start, not the job's: let them pass unmeasured.
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 500)
            app.processEvents(QEventLoop::AllEvents, 20);
    }

    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> gaps;
    qint64 last = 0;
    qint64 worstAt = 0;
    qint64 worst = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last != 0) {
            gaps.push_back(now - last);
            if (now - last > worst) {
                worst = now - last;
                worstAt = now;
            }
        }
        last = now;
    });
    // Percentage snapshots only: phase notices are announcements, not the throttled stream.
    std::map<qint64, int> updatesPerSecond;
    int updates = 0;
    QObject::connect(&model.job(), &JobState::activityChanged, [&] {
        if (model.job().activity() && model.job().activity()->fraction) {
            ++updatesPerSecond[clock.elapsed() / 1000];
            ++updates;
        }
    });
    QObject::connect(&model.job(), &JobState::busyChanged, [&] {
        if (!model.job().isBusy())
            QTimer::singleShot(0, &app, &QApplication::quit);
    });

    probe.start(5);
    model.start();
    if (!model.job().isBusy()) {
        std::fprintf(stderr, "the job did not start\n");
        return 1;
    }
    app.exec();

    std::sort(gaps.begin(), gaps.end());
    const double worstMs = gaps.empty() ? 0 : static_cast<double>(gaps.back()) / 1e6;
    const double p99Ms = gaps.empty() ? 0 : static_cast<double>(gaps[gaps.size() * 99 / 100]) / 1e6;
    int busiest = 0;
    for (const auto& [second, count] : updatesPerSecond)
        busiest = std::max(busiest, count);
    std::printf("status: %s\n", qPrintable(model.statusLine().text()));
    std::printf("job time: %.2f s, timer ticks: %zu\n", static_cast<double>(clock.elapsed()) / 1000,
                gaps.size());
    std::printf("worst event-loop gap: %.1f ms at %.2f s (timer period 5 ms), p99: %.1f ms\n",
                worstMs, static_cast<double>(worstAt) / 1e9, p99Ms);
    std::printf("percentage updates: %d, most in one second: %d\n", updates, busiest);
    return model.statusLine().errorMessage() ? 1 : 0;
}
