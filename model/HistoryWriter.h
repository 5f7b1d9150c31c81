#pragma once

#include "records/JobResult.h"

#include <QList>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace vondle {

// Writes the history file in order. A save after a finished job runs on a worker, since the
// atomic write flushes to disk and that can take far longer than a frame while the disk is
// busy; a save the user waits for (clear, restore) runs at once and reports its failure. The
// file always ends up holding the most recently requested list, and the writer waits for a save
// still in flight before it goes away.
class HistoryWriter {
public:
    HistoryWriter() = default;
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;
    ~HistoryWriter();

    void saveLater(const QString& path, const QList<JobResult>& results);
    std::optional<QString> saveNow(const QString& path, const QList<JobResult>& results);

private:
    std::mutex m_writing;
    std::mutex m_state;
    std::condition_variable m_idle;
    quint64 m_generation = 0;
    int m_inFlight = 0;
};

} // namespace vondle
