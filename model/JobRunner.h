#pragma once

#include "JobHost.h"
#include "JobSnapshot.h"
#include "JobState.h"
#include "UiPoster.h"
#include "engine/runner/ProgressReporter.h"
#include "records/JobKind.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>

namespace vondle {

class ArchiveEngine;
class EngineError;
class StatusLine;
struct Task;

// Runs the window's jobs, one at a time: a compression, a batch of extractions, a preview or a
// test. Each job is a coroutine on the user-interface thread that gives the thread up while the
// engine or a measurement works on a worker; every field change happens on that thread. The
// runner alone writes the job state; it says what happens through the status line and hands
// results to its host. The job's own cancellation (a stop request) and the engine's `cancelled`
// failure are kept apart: only the former, or a JobCancelled failure, counts as a cancel.
class JobRunner {
public:
    JobRunner(JobHost& host, StatusLine& status, std::shared_ptr<ArchiveEngine> engine,
              UiPoster poster);
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    const JobState& state() const { return m_state; }

    // Compresses or extracts what the snapshot holds, after checking the archive name and the
    // password rules; a refused start says why as the error and starts nothing.
    void start(JobSnapshot snapshot);
    void cancel();
    void preview(const QString& archive, const QString& password);
    // Unpacks members of the archive alone into the new folder `destination`, saying `status`
    // meanwhile, and hands the host what the user gets: for opening, the one member, made
    // read-only; for a drag, each chosen member that is not below another chosen one.
    void unpackPrivately(const QString& archive, const QStringList& members,
                         const QString& password, const QString& destination, PrivateUse use,
                         const QString& status);
    void test(const QStringList& archives, const QString& password);
    // The selection the failed items came from is gone: nothing is left to retry.
    void forgetFailures();

private:
    class FinishGuard;

    Task runCompression(JobSnapshot snapshot, std::stop_token stop);
    Task runExtractionBatch(JobSnapshot snapshot, std::stop_token stop);
    Task runPreview(QString archive, QString password, std::stop_token stop);
    Task runUnpackPrivately(QString archive, QStringList members, QString password,
                            QString destination, PrivateUse use, std::stop_token stop);
    Task runTest(QStringList archives, QString password, std::stop_token stop);

    bool refuses(const JobSnapshot& snapshot);
    void beginArchive(const QString& archive, qsizetype index, qsizetype count);
    void endBatch(int succeeded, qsizetype count);
    std::stop_token begin(const QString& status);
    void finish();
    void handle(std::exception_ptr failure);
    void askForPassword(const QString& archive, const EngineError& error);
    void succeed(const QString& status);
    bool taskCancelled() const;
    ProgressCallback progressHandler();

    JobHost& m_host;
    StatusLine& m_status;
    std::shared_ptr<ArchiveEngine> m_engine;
    UiPoster m_poster;
    JobState m_state;
    std::optional<std::stop_source> m_task;
};

} // namespace vondle
