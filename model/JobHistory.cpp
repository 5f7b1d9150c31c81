/*
 * Holds the shown and the cleared history lists and keeps the file in step through a
 * HistoryWriter. Finished jobs are shown at once and saved in the background. Clearing and
 * restoring save synchronously first, change the lists only when that save succeeded, and report
 * on the status line either way. Letting go of the cleared list touches only memory, because the
 * file no longer holds it.
 */
#include "JobHistory.h"

#include "HistoryStore.h"
#include "HistoryWriter.h"
#include "JobState.h"
#include "StatusLine.h"

namespace vondle {

JobHistory::JobHistory(const QString& location, const JobState& job, StatusLine& status,
                       QObject* parent)
    : QObject(parent)
    , m_job(job)
    , m_status(status)
    , m_location(location)
    , m_results(HistoryStore::load(location).value_or(QList<JobResult>()))
    , m_writer(std::make_unique<HistoryWriter>()) {}

JobHistory::~JobHistory() = default;

void JobHistory::record(const JobResult& result) {
    QList<JobResult> results = m_results;
    results.prepend(result);
    // Prepending to a full list of 30 drops the last entry, which is the oldest.
    if (results.size() > HistoryStore::capacity)
        results.resize(HistoryStore::capacity);
    setResults(results);
    m_writer->saveLater(m_location, m_results);
}

void JobHistory::clear() {
    if (m_job.isBusy() || m_results.isEmpty())
        return;
    if (const auto failure = m_writer->saveNow(m_location, {})) {
        m_status.setErrorMessage(QStringLiteral("无法清除任务记录：") + *failure);
        return;
    }
    // The cleared list is replaced wholesale, so a second clear discards whatever the first one
    // kept for restoring.
    setCleared(m_results);
    setResults({});
    m_status.say(QStringLiteral("已清除历史记录 · 输出文件已保留"));
}

void JobHistory::restore() {
    if (m_job.isBusy() || m_cleared.isEmpty())
        return;
    const QList<JobResult> merged = HistoryStore::mergeRestored(m_results, m_cleared);
    // The merged list is what gets written, so the file and the screen agree once both succeed.
    if (const auto failure = m_writer->saveNow(m_location, merged)) {
        m_status.setErrorMessage(QStringLiteral("无法恢复任务记录：") + *failure);
        return;
    }
    setResults(merged);
    setCleared({});
    m_status.say(QStringLiteral("历史记录已恢复"));
}

void JobHistory::permanentlyClear() {
    if (m_job.isBusy() || m_cleared.isEmpty())
        return;
    setCleared({});
    m_status.say(QStringLiteral("历史记录已永久清除 · 无法恢复，输出文件已保留"));
}

void JobHistory::setResults(const QList<JobResult>& value) {
    if (m_results == value)
        return;
    m_results = value;
    Q_EMIT resultsChanged(m_results);
}

void JobHistory::setCleared(const QList<JobResult>& value) {
    if (m_cleared == value)
        return;
    m_cleared = value;
    Q_EMIT clearedChanged(m_cleared);
}

} // namespace vondle
