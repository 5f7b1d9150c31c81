/*
 * Implements the job state's setters and its two derived texts. Each setter stores its value
 * through one helper that compares first, so a signal goes out only when the field really changed,
 * and it carries the stored value. The speed and remaining-time texts are worked out from the
 * current activity on every call.
 */
#include "JobState.h"

#include "records/ProgressTexts.h"

namespace vondle {

namespace {

// Stores `value` and says whether that changed the field.
template <typename T>
bool change(T& field, const T& value) {
    // Relies on T's equality; for the optionals two empty values compare equal, so clearing an
    // already empty progress or start time announces nothing.
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

// Made afresh from the activity on each call and not stored, so it can never lag behind a new
// activity.
QString JobState::speedText() const {
    return ProgressTexts::speedText(m_activity);
}

QString JobState::remainingText() const {
    return ProgressTexts::remainingText(m_activity);
}

void JobState::setBusy(bool busy) {
    if (change(m_busy, busy))
        Q_EMIT busyChanged(m_busy);
}

void JobState::setCancelling(bool cancelling) {
    if (change(m_cancelling, cancelling))
        Q_EMIT cancellingChanged(m_cancelling);
}

void JobState::setProgress(std::optional<double> progress) {
    if (change(m_progress, progress))
        Q_EMIT progressChanged(m_progress);
}

void JobState::setActivity(const std::optional<ArchiveProgress>& activity) {
    if (change(m_activity, activity))
        Q_EMIT activityChanged(m_activity);
}

void JobState::setCurrentFileName(const QString& name) {
    if (change(m_currentFileName, name))
        Q_EMIT currentFileNameChanged(m_currentFileName);
}

void JobState::setBatchPosition(const QString& position) {
    if (change(m_batchPosition, position))
        Q_EMIT batchPositionChanged(m_batchPosition);
}

void JobState::setStartedAt(const std::optional<QDateTime>& startedAt) {
    if (change(m_startedAt, startedAt))
        Q_EMIT startedAtChanged(m_startedAt);
}

void JobState::setFailedJobs(const QList<FailedJob>& failed) {
    if (change(m_failedJobs, failed))
        Q_EMIT failedJobsChanged(m_failedJobs);
}

void JobState::addFailedJob(const FailedJob& failed) {
    // Appending always changes the list, so this skips the comparison the setters make; a
    // duplicate failure is appended and announced too.
    m_failedJobs << failed;
    Q_EMIT failedJobsChanged(m_failedJobs);
}

} // namespace vondle
