#pragma once

#include <QApplication>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

// A pointer that acts on a window as the mouse does: events go to the window at a position and
// reach whatever lies under it then, as spontaneous events, with time between them.
namespace Pointer {

// Event time, in milliseconds, running ahead of anything sent before so that no two sequences
// ever count as one double click.
inline ulong& clock() {
    static ulong now = 100'000'000;
    return now;
}

inline QPoint centreIn(const QWidget& window, const QWidget& target) {
    return target.mapTo(&window, target.rect().center());
}

// One press and release at `at` (window coordinates), `after` milliseconds after the previous
// event, and a moment later with the events it caused handled.
inline void click(QWidget& window, QPoint at, int after = 2000) {
    QWindow* handle = window.windowHandle();
    const QPointF global = handle->mapToGlobal(at);
    clock() += after;
    qt_handleMouseEvent(handle, at, global, Qt::LeftButton, Qt::LeftButton,
                        QEvent::MouseButtonPress, Qt::NoModifier, int(clock()));
    clock() += 40;
    qt_handleMouseEvent(handle, at, global, Qt::NoButton, Qt::LeftButton,
                        QEvent::MouseButtonRelease, Qt::NoModifier, int(clock()));
    QApplication::processEvents();
}

// Two clicks well inside the double-click interval, with what the first one changed laid out
// before the second lands, as on a real desktop.
inline void doubleClick(QWidget& window, QPoint at) {
    click(window, at);
    click(window, at, 120);
}

// Turns the wheel `notches` steps (positive: towards the user, scrolling down) with the pointer
// resting at `at`.
inline void turnWheel(QWidget& window, QPoint at, int notches) {
    QWindow* handle = window.windowHandle();
    const int step = notches > 0 ? -120 : 120;
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent wheel(at, handle->mapToGlobal(at), QPoint(), QPoint(0, step), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // As from the window system: only such a turn travels on to the parents. (sendEvent
        // would mark it as the program's own.)
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        QApplication::instance()->notify(handle, &wheel);
        QApplication::processEvents();
    }
}

} // namespace Pointer
