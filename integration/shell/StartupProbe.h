#pragma once

#include <QObject>

class QWidget;

namespace vondle {

// Start-up timing for the benchmark: with VONDLE_REPORT_STARTUP set, each milestone is written
// to standard error as "startup <name> <wall-clock ns>", and the program quits once the window
// has painted its first frame. Without the variable it does nothing.
class StartupProbe final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StartupProbe)

public:
    explicit StartupProbe(QObject* parent = nullptr);

    static bool enabled();
    static void mark(const char* milestone);
    // Marks "first-frame" after the window's first paint has been done, then quits.
    void watchFirstFrame(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_painted = false;
};

} // namespace vondle
