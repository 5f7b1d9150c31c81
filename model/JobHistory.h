#pragma once

#include "records/JobResult.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace vondle {

class HistoryWriter;
class JobState;
class StatusLine;

// The results of finished jobs, newest first and at most HistoryStore::capacity, kept in the
// history file; and the list last cleared, which can be restored or let go until the next clear.
// Each list announces a change only, right after it and with the new value. Clearing, restoring
// and letting go do nothing while a job runs; they tell the user what they did on the status
// line. Lives on the user-interface thread.
class JobHistory final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JobHistory)

    Q_PROPERTY(QList<vondle::JobResult> results READ results NOTIFY resultsChanged)
    Q_PROPERTY(QList<vondle::JobResult> cleared READ cleared NOTIFY clearedChanged)

public:
    // Reads the results in `location`; a missing or damaged file starts an empty history.
    JobHistory(const QString& location, const JobState& job, StatusLine& status,
               QObject* parent = nullptr);
    ~JobHistory() override;

    const QList<JobResult>& results() const { return m_results; }
    const QList<JobResult>& cleared() const { return m_cleared; }
    // The history file.
    const QString& location() const { return m_location; }

    // Puts a finished job's result first and saves the list on a worker; the list shows the
    // result even when the file cannot take it.
    void record(const JobResult& result);
    // Empties the file first: a history the file could not forget stays on screen.
    void clear();
    void restore();
    void permanentlyClear();

Q_SIGNALS:
    void resultsChanged(const QList<vondle::JobResult>& results);
    void clearedChanged(const QList<vondle::JobResult>& cleared);

private:
    void setResults(const QList<JobResult>& value);
    void setCleared(const QList<JobResult>& value);

    const JobState& m_job;
    StatusLine& m_status;
    QString m_location;
    QList<JobResult> m_results;
    QList<JobResult> m_cleared;
    std::unique_ptr<HistoryWriter> m_writer;
};

} // namespace vondle
