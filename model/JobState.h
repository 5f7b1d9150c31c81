#pragma once

#include "records/ArchiveProgress.h"
#include "records/FailedJob.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace vondle {

// What the running job shows. The job runner owns it and is the only writer; everyone else gets
// it read-only. Each field announces a change only, right after it and with the new value;
// assigning the value a field already holds announces nothing. Lives on the user-interface
// thread.
class JobState final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JobState)

public:
    JobState() = default;

    bool isBusy() const { return m_busy; }
    bool isCancelling() const { return m_cancelling; }
    std::optional<double> progress() const { return m_progress; }
    const std::optional<ArchiveProgress>& activity() const { return m_activity; }
    const QString& currentFileName() const { return m_currentFileName; }
    // "2 / 5" while a batch of extractions runs, else empty.
    const QString& batchPosition() const { return m_batchPosition; }
    const std::optional<QDateTime>& startedAt() const { return m_startedAt; }
    const QList<FailedJob>& failedJobs() const { return m_failedJobs; }
    // Identifies the current job step; progress reports of an ended step carry another one.
    const QUuid& operationID() const { return m_operationID; }
    // Read the activity; change with activityChanged().
    QString speedText() const;
    QString remainingText() const;

    void setBusy(bool busy);
    void setCancelling(bool cancelling);
    void setProgress(std::optional<double> progress);
    void setActivity(const std::optional<ArchiveProgress>& activity);
    void setCurrentFileName(const QString& name);
    void setBatchPosition(const QString& position);
    void setStartedAt(const std::optional<QDateTime>& startedAt);
    void setFailedJobs(const QList<FailedJob>& failed);
    void addFailedJob(const FailedJob& failed);
    // Starts a new step: reports still on their way from the previous one no longer match.
    void beginStep() { m_operationID = QUuid::createUuid(); }

Q_SIGNALS:
    void busyChanged(bool busy);
    void cancellingChanged(bool cancelling);
    void progressChanged(std::optional<double> progress);
    void activityChanged(const std::optional<vondle::ArchiveProgress>& activity);
    void currentFileNameChanged(const QString& name);
    void batchPositionChanged(const QString& position);
    void startedAtChanged(const std::optional<QDateTime>& startedAt);
    void failedJobsChanged(const QList<vondle::FailedJob>& failed);

private:
    bool m_busy = false;
    bool m_cancelling = false;
    std::optional<double> m_progress;
    std::optional<ArchiveProgress> m_activity;
    QString m_currentFileName;
    QString m_batchPosition;
    std::optional<QDateTime> m_startedAt;
    QList<FailedJob> m_failedJobs;
    QUuid m_operationID = QUuid::createUuid();
};

} // namespace vondle
