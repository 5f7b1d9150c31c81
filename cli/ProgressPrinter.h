#pragma once

#include "records/ArchiveProgress.h"

#include <QString>

#include <mutex>

namespace vondle {

// Shows an operation's progress on standard error: one redrawn line on a terminal (phase,
// percentage, speed and time left; the completion only as "压缩完成 100%"), otherwise one line per
// phase. Snapshots may arrive from any thread.
class ProgressPrinter {
public:
    ProgressPrinter();

    void report(const ArchiveProgress& progress);
    // Ends the redrawn line, if any, so that the next output starts on a fresh line.
    void finish();

private:
    std::mutex m_mutex;
    const bool m_terminal;
    bool m_lineOpen = false;
    QString m_lastPhase;
};

} // namespace vondle
