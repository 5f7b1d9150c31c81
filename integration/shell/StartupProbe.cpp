/*
 * Times startup when VONDLE_REPORT_STARTUP is set: mark prints each milestone with wall-clock
 * nanoseconds, and the event filter catches the watched window's first paint, then marks
 * "first-frame" and quits.
 */
#include "integration/shell/StartupProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vondle {

StartupProbe::StartupProbe(QObject* parent)
    : QObject(parent) {}

bool StartupProbe::enabled() {
    // Read once; setting or clearing the variable later changes nothing.
    static const bool on = std::getenv("VONDLE_REPORT_STARTUP") != nullptr;
    return on;
}

void StartupProbe::mark(const char* milestone) {
    if (!enabled())
        return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::fprintf(stderr, "startup %s %lld\n", milestone,
                 static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
}

void StartupProbe::watchFirstFrame(QWidget* window) {
    if (enabled())
        window->installEventFilter(this);
}

bool StartupProbe::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        watched->removeEventFilter(this);
        // Queued: it runs once this paint, and the flush of the frame to the screen, are done.
        QTimer::singleShot(0, this, [] {
            mark("first-frame");
            QCoreApplication::quit();
        });
    }
    // The event is never consumed, so the paint itself still happens.
    return false;
}

} // namespace vondle
