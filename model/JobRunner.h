#pragma once

#include "engine/runner/ProgressReporter.h"
#include "records/ArchiveOptions.h"
#include "records/JobKind.h"
#include "records/WorkMode.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <stop_token>

namespace vondle {

class AppModel;
struct Task;

// Runs the model's jobs, one at a time: a compression, a batch of extractions, a preview or a
// test. Each job is a coroutine on the user-interface thread that gives the thread up while the
// engine or a measurement works on a worker; every field change happens on that thread. The
// job's own cancellation (a stop request) and the engine's `cancelled` failure are kept apart:
// only the former, or a JobCancelled failure, counts as a cancel.
class JobRunner {
public:
    explicit JobRunner(AppModel& model);

    void start();
    void cancel();
    void retryFailed();
    void previewArchive();
    void testArchive();

private:
    // What a job captured when it started; later edits of the fields do not reach it.
    struct Snapshot {
        WorkMode mode = WorkMode::Compress;
        QStringList inputs;
        std::optional<QString> outputDirectory;
        ArchiveOptions options;
        QString archiveName;
        QString password;
    };

    class FinishGuard;

    Task runCompression(Snapshot snapshot, std::stop_token stop);
    Task runExtractionBatch(Snapshot snapshot, std::stop_token stop);
    Task runPreview(QString archive, QString password, std::stop_token stop);
    Task runTest(QStringList archives, QString password, std::stop_token stop);

    std::stop_token begin(const QString& status);
    void finish();
    void handle(std::exception_ptr failure);
    bool taskCancelled() const;
    ProgressCallback progressHandler() const;
    void recordResult(const QString& name, JobKind kind, const QString& output, qint64 inputBytes,
                      qint64 outputBytes);

    AppModel& m_model;
    std::optional<std::stop_source> m_task;
};

} // namespace vondle
