/*
 * Runs one job at a time for the window: a compression, a batch of extractions, a listing preview,
 * a private unpack of chosen members, or an integrity test. Each entry point refuses while busy
 * and calls begin, which resets the shared JobState and status line and creates a fresh stop
 * source. It then launches a coroutine that awaits engine calls wrapped by onWorker and reports
 * through handle and JobHost. A FinishGuard in each coroutine runs finish once when it returns.
 */
#include "JobRunner.h"

#include "JobHost.h"
#include "SizeMeasure.h"
#include "StatusLine.h"
#include "Task.h"
#include "engine/ArchiveEngine.h"
#include "engine/EngineError.h"
#include "engine/FailureText.h"
#include "engine/ZipPassword.h"
#include "engine/files/FileError.h"
#include "engine/files/OpenedCopies.h"
#include "engine/files/OutputNaming.h"
#include "engine/files/PathTools.h"
#include "engine/unpack/ChosenMembers.h"
#include "records/ProgressTexts.h"

#include <QFileInfo>

#include <cerrno>

namespace vondle {

// Ends the job once, when the coroutine that holds it returns, wherever it returns. A frame
// destroyed while it waits because the model went away ends nothing: the poster is detached by
// then.
class JobRunner::FinishGuard {
public:
    // The guard copies the poster so that, when it is destroyed, it can check whether the model is
    // still attached; the runner reference alone could not tell.
    explicit FinishGuard(JobRunner& runner)
        : m_runner(runner)
        , m_poster(runner.m_poster) {}
    FinishGuard(const FinishGuard&) = delete;
    FinishGuard& operator=(const FinishGuard&) = delete;
    // Skipping finish when the poster is detached keeps a guard from touching a runner whose model
    // has gone away.
    ~FinishGuard() {
        if (m_poster.attached())
            m_runner.finish();
    }

private:
    JobRunner& m_runner;
    UiPoster m_poster;
};

JobRunner::JobRunner(JobHost& host, StatusLine& status, std::shared_ptr<ArchiveEngine> engine,
                     UiPoster poster)
    : m_host(host)
    , m_status(status)
    , m_engine(std::move(engine))
    , m_poster(std::move(poster)) {}

// Extraction sums the archive files' sizes up front, so the host gets the input size at once.
// Compression measures later, on a worker, because its inputs may be folders that have to be
// walked.
void JobRunner::start(JobSnapshot snapshot) {
    if (m_state.isBusy() || refuses(snapshot))
        return;
    if (snapshot.mode == WorkMode::Extract) {
        qint64 total = 0;
        for (const QString& archive : snapshot.inputs)
            total += SizeMeasure::fileSize(archive);
        m_host.inputsMeasured(total);
    }
    // refuses runs before begin, so a refused job leaves the state untouched and its error message
    // shown; begin would have cleared that message.
    const std::stop_token stop = begin(QStringLiteral("正在准备…"));
    if (snapshot.mode == WorkMode::Extract)
        runExtractionBatch(std::move(snapshot), stop);
    else
        runCompression(std::move(snapshot), stop);
}

// A compression needs a name the file system can take and options the format can keep.
bool JobRunner::refuses(const JobSnapshot& snapshot) {
    if (snapshot.mode != WorkMode::Compress)
        return false;
    if (!OutputNaming::isValidArchiveName(snapshot.archiveName)) {
        m_status.setErrorMessage(QStringLiteral("请输入有效的压缩包名称，不要包含 /、: 或换行。"));
        return true;
    }
    // An empty problem string means the options are acceptable, and any text is shown as it is.
    if (const QString problem = ZipPassword::compressionProblem(snapshot.options);
        !problem.isEmpty()) {
        m_status.setErrorMessage(problem);
        return true;
    }
    return false;
}

void JobRunner::cancel() {
    // A second cancel while one is already under way does nothing, so the status text is not reset
    // and the engine is told only once.
    if (!m_state.isBusy() || m_state.isCancelling())
        return;
    m_state.setCancelling(true);
    m_status.say(QStringLiteral("正在取消…"));
    // Both the stop source, whose token every coroutine and engine call was given, and the engine
    // itself are told to stop. m_task is empty outside a job.
    if (m_task)
        m_task->request_stop();
    m_engine->cancel();
}

void JobRunner::preview(const QString& archive, const QString& password) {
    if (m_state.isBusy())
        return;
    runPreview(archive, password, begin(QStringLiteral("正在读取压缩包目录…")));
}

void JobRunner::unpackPrivately(const QString& archive, const QStringList& members,
                                const QString& password, const QString& destination, PrivateUse use,
                                const QString& status) {
    // An empty member list starts no job, so begin is not called and the state stays as it was.
    if (!m_state.isBusy() && !members.isEmpty())
        runUnpackPrivately(archive, members, password, destination, use, begin(status));
}

void JobRunner::test(const QStringList& archives, const QString& password) {
    if (m_state.isBusy())
        return;
    runTest(archives, password, begin(QStringLiteral("正在检查压缩包完整性…")));
}

void JobRunner::forgetFailures() {
    // Failures belong to the last job's report, so they can be dropped only between jobs.
    if (!m_state.isBusy())
        m_state.setFailedJobs({});
}

// Resets each piece of per-job state and returns the token of a new stop source. jobStarting comes
// first, so the host lets go of its pending work before the state turns busy.
std::stop_token JobRunner::begin(const QString& status) {
    m_host.jobStarting();
    m_state.beginStep();
    m_state.setBusy(true);
    m_state.setCancelling(false);
    m_state.setFailedJobs({});
    m_state.setStartedAt(QDateTime::currentDateTime());
    m_state.setCurrentFileName(QString());
    m_state.setBatchPosition(QString());
    m_state.setActivity(std::nullopt);
    m_status.setErrorMessage(std::nullopt);
    m_status.say(status);
    m_state.setProgress(std::nullopt);
    m_task.emplace();
    return m_task->get_token();
}

void JobRunner::finish() {
    // The job may proceed only when nothing was cancelled, no error is shown and no item failed.
    // This is worked out before m_task is reset, because taskCancelled reads m_task.
    const bool proceed =
        !taskCancelled() && !m_status.errorMessage() && m_state.failedJobs().isEmpty();
    m_state.setBusy(false);
    m_state.setCancelling(false);
    m_task.reset();
    m_state.beginStep();
    // jobEnded comes last, when the state is already idle, so the host may start the next job from
    // inside it.
    m_host.jobEnded(proceed);
}

bool JobRunner::taskCancelled() const {
    return m_task && m_task->stop_requested();
}

void JobRunner::handle(std::exception_ptr failure) {
    // A requested stop makes any failure count as a cancellation, so a cancelled job shows no
    // error message.
    const bool jobCancelled = taskCancelled() || isJobCancellation(failure);
    m_state.setProgress(std::nullopt);
    if (!jobCancelled) {
        m_status.setErrorMessage(describeFailure(failure));
        m_status.say(QStringLiteral("未完成，请检查提示后重试"));
        return;
    }
    // In a batch, failRemaining has already listed the unfinished archives, so a cancelled batch
    // always gets the second text. A cancelled compression, preview, unpack or test has no failed
    // jobs and gets the first.
    m_status.say(m_state.failedJobs().isEmpty() ? QStringLiteral("已取消 · 原文件未改动")
                                                : QStringLiteral("已取消 · 已完成的结果已保留"));
}

// Every item of the job succeeded.
void JobRunner::succeed(const QString& status) {
    m_status.say(status);
    // Progress is set to full even when the engine's last report was lower.
    m_state.setProgress(1.0);
    m_host.jobSucceeded();
}

ProgressCallback JobRunner::progressHandler() {
    JobState* state = &m_state;
    StatusLine* status = &m_status;
    const UiPoster poster = m_poster;
    const QUuid token = m_state.operationID();
    // The callback touches nothing itself: it copies the snapshot and posts it, and all state is
    // read and written inside the posted closure.
    return [state, status, poster, token](const ArchiveProgress& snapshot) {
        poster.post([state, status, token, snapshot] {
            // A report is dropped once the job has ended, is being cancelled, or operationID
            // differs from the value read when this handler was made.
            if (!state->isBusy() || state->operationID() != token || state->isCancelling())
                return;
            state->setActivity(snapshot);
            state->setProgress(snapshot.fraction);
            // An empty phase keeps the current status text.
            if (!snapshot.phase.isEmpty())
                status->say(snapshot.phase);
        });
    };
}

Task JobRunner::runCompression(JobSnapshot snapshot, std::stop_token stop) {
    const FinishGuard finishing(*this);
    const QStringList& inputs = snapshot.inputs;
    // A single input is labelled with its last path component; three inputs, for example, read "3
    // 个文件或文件夹".
    m_state.setCurrentFileName(inputs.size() == 1
                                   ? PathTools::lastComponent(inputs.first())
                                   : QStringLiteral("%1 个文件或文件夹").arg(inputs.size()));
    // Without a chosen destination, the archive goes beside the first input.
    const QString parent = snapshot.outputDirectory.value_or(PathTools::parentPath(inputs.first()));
    const QString extension = fileExtension(snapshot.options.format);
    const QString stem = OutputNaming::archiveStem(snapshot.archiveName, extension);
    // An empty stem, or a bare "." or "..", is reported as an EINVAL write error on the typed
    // name, and the job ends before any work starts.
    if (stem.isEmpty() || stem == QStringLiteral(".") || stem == QStringLiteral("..")) {
        handle(std::make_exception_ptr(
            FileError("write", toFsPath(PathTools::join(parent, snapshot.archiveName)),
                      std::error_code(EINVAL, std::generic_category()))));
        co_return;
    }
    // A volume size below 1 MB means a single archive file.
    const bool volumes = snapshot.options.volumeMB >= 1;
    // The engine publishes under the next free name when this one is taken, before or while it
    // works (another job may publish first), and returns what it used.
    const QString destination = OutputNaming::numberedArchiveURL(parent, stem, extension, 1);

    auto measuringInputs =
        onWorker(m_poster, [inputs, stop] { return SizeMeasure::measure(inputs, stop); });
    const qint64 inputBytes = co_await measuringInputs;
    // A cancelled walk ends early with a partial total, which must not replace the selection's.
    if (stop.stop_requested()) {
        handle(std::make_exception_ptr(JobCancelled()));
        co_return;
    }
    // The host hears the measured size only when the walk ran to its end.
    m_host.inputsMeasured(inputBytes);

    QStringList outputs;
    try {
        // The progress handler is made here, inside the step, so it captures that step's operation
        // id.
        auto compressing =
            onWorker(m_poster, [engine = m_engine, inputs, destination, options = snapshot.options,
                                progress = progressHandler(), stop] {
                return engine->compress(inputs, destination, options, progress, stop,
                                        NameCollision::Renumber);
            });
        // Any exception, including a cancellation, goes to handle, which chooses between the error
        // text and the cancel text.
        outputs = co_await compressing;
    } catch (...) {
        handle(std::current_exception());
        co_return;
    }

    // Measured to the end even when a cancel arrives now: the archive is already published.
    auto measuringOutputs = onWorker(m_poster, [outputs] { return SizeMeasure::measure(outputs); });
    const qint64 outputBytes = co_await measuringOutputs;
    // When the engine returns no paths, nothing is recorded, but the job still reports success.
    if (!outputs.isEmpty()) {
        // For volumes the recorded output is the folder that holds them, and the name comes from
        // pathStem of the first volume. A single archive records its own path and file name.
        const QString output = volumes ? PathTools::parentPath(outputs.first()) : outputs.first();
        // Volumes are named after the archive: "归档 (2).7z.001".
        const QString name = volumes ? PathTools::pathStem(outputs.first())
                                     : PathTools::lastComponent(outputs.first());
        m_host.resultRecorded(
            JobResult::now(name, JobKind::Compress, output, inputBytes, outputBytes));
    }
    succeed(QStringLiteral("压缩完成 · 原文件已保留"));
}

Task JobRunner::runExtractionBatch(JobSnapshot snapshot, std::stop_token stop) {
    const FinishGuard finishing(*this);
    const QStringList& archives = snapshot.inputs;
    const qsizetype count = archives.size();
    // Counts only the archives that extracted. Failures are counted from failedJobs instead.
    int succeeded = 0;
    // Appends a failure with the same message for every archive from `from` to the end. For
    // example, cancelling at index 1 of 3 adds entries for the second and third archives.
    const auto failRemaining = [&](qsizetype from, const QString& message) {
        QList<FailedJob> failed = m_state.failedJobs();
        for (qsizetype j = from; j < count; ++j)
            failed << FailedJob(archives[j], message);
        m_state.setFailedJobs(failed);
    };

    for (qsizetype i = 0; i < count; ++i) {
        const QString archive = archives[i];
        // This check runs before each archive, so a cancel that arrives between archives stops the
        // batch without starting another engine call.
        if (stop.stop_requested()) {
            failRemaining(i, QStringLiteral("任务取消，尚未处理"));
            handle(std::make_exception_ptr(JobCancelled()));
            co_return;
        }
        beginArchive(archive, i, count);

        // Each archive defaults to a folder beside itself, so a batch drawn from several folders
        // unpacks into each of them.
        const QString parent = snapshot.outputDirectory.value_or(PathTools::parentPath(archive));
        // Numbered by the engine when taken, as for compression.
        const QString destination = PathTools::join(parent, OutputNaming::extractionStem(archive));

        std::exception_ptr failure;
        QString folder;
        try {
            // progressHandler is called after beginArchive, so each archive's reports carry its
            // own step.
            auto extracting = onWorker(
                m_poster, [engine = m_engine, archive, destination, password = snapshot.password,
                           members = snapshot.members, progress = progressHandler(), stop] {
                    return engine->extract(archive, destination, password, progress, stop,
                                           NameCollision::Renumber, members);
                });
            folder = co_await extracting;
        } catch (...) {
            failure = std::current_exception();
        }

        // Only a cancellation ends the batch. Any other failure is recorded against this archive
        // and the loop moves on.
        if (failure) {
            if (stop.stop_requested() || isJobCancellation(failure)) {
                // The current archive is listed as unfinished too, because failRemaining starts at
                // i.
                failRemaining(i, QStringLiteral("任务取消，尚未完成"));
                handle(std::make_exception_ptr(JobCancelled()));
                co_return;
            }
            m_state.addFailedJob(FailedJob(archive, describeFailure(failure)));
            continue;
        }

        auto measuring = onWorker(m_poster, [folder] { return SizeMeasure::measure({folder}); });
        const qint64 outputBytes = co_await measuring;
        // The input size is this archive file's own size, read again rather than taken from the
        // total that start sent.
        m_host.resultRecorded(JobResult::now(PathTools::lastComponent(archive), JobKind::Extract,
                                             folder, SizeMeasure::fileSize(archive), outputBytes));
        ++succeeded;
    }

    endBatch(succeeded, count);
}

// Each archive of a batch is a step of its own, with its own progress.
void JobRunner::beginArchive(const QString& archive, qsizetype index, qsizetype count) {
    m_state.setCurrentFileName(PathTools::lastComponent(archive));
    m_state.beginStep();
    m_state.setBatchPosition(QStringLiteral("%1 / %2").arg(index + 1).arg(count));
    m_status.say(QStringLiteral("正在读取压缩包…"));
    m_state.setActivity(std::nullopt);
    m_state.setProgress(std::nullopt);
}

// A batch of one that failed shows why as the error; a longer one lists its failed items.
void JobRunner::endBatch(int succeeded, qsizetype count) {
    // For example, three archives with one failure give a summary of two done and one failed, no
    // error message because count is 3, and cleared progress instead of full progress.
    const qsizetype failures = m_state.failedJobs().size();
    const QString summary = ProgressTexts::batchSummaryText(succeeded, failures);
    if (failures == 0) {
        succeed(summary);
        return;
    }
    m_status.say(summary);
    // A count of 1 with at least one failure guarantees that first() exists.
    if (count == 1)
        m_status.setErrorMessage(m_state.failedJobs().first().message);
    m_state.setProgress(std::nullopt);
}

Task JobRunner::runPreview(QString archive, QString password, std::stop_token stop) {
    const FinishGuard finishing(*this);
    try {
        auto listing = onWorker(m_poster, [engine = m_engine, archive, password, stop] {
            return engine->list(archive, password, stop);
        });
        const QList<ArchiveEntry> entries = co_await listing;
        m_host.previewRead(PathTools::lastComponent(archive), entries);
        m_status.say(QStringLiteral("已读取 %1 个条目").arg(entries.size()));
    } catch (const EngineError& error) {
        // A password problem that is not part of a cancel asks for a password instead of showing
        // an error. Everything else goes to handle.
        if (!taskCancelled() && error.passwordProblem() != EngineError::PasswordProblem::None)
            askForPassword(archive, error);
        else
            handle(std::current_exception());
    } catch (...) {
        handle(std::current_exception());
    }
}

// The listing needs a password: the user is asked rather than told of a failure.
void JobRunner::askForPassword(const QString& archive, const EngineError& error) {
    // The guard still ends the job, and because no error message is set and no stop was requested,
    // jobEnded receives proceed as true.
    m_state.setProgress(std::nullopt);
    m_status.say(QStringLiteral("需要密码才能查看内容"));
    m_host.previewNeedsPassword(archive,
                                error.passwordProblem() == EngineError::PasswordProblem::Wrong,
                                error.errorDescription());
}

Task JobRunner::runUnpackPrivately(QString archive, QStringList members, QString password,
                                   QString destination, PrivateUse use, std::stop_token stop) {
    const FinishGuard finishing(*this);
    try {
        auto unpacking = onWorker(m_poster, [engine = m_engine, archive, members, password,
                                             destination, use, progress = progressHandler(), stop] {
            const QString folder = engine->extract(archive, destination, password, progress, stop,
                                                   NameCollision::Refuse, members);
            QStringList files;
            for (const QString& member : ChosenMembers(members).outermost())
                files << PathTools::join(folder, member);
            // A copy opened from here is read-only; a dragged one keeps its modes, which the
            // file manager passes on to the copy it makes where it was dropped.
            if (use == PrivateUse::Open)
                OpenedCopies::makeReadOnly(files.first());
            return files;
        });
        // The files reach the host only after the whole unpack has succeeded.
        m_host.membersUnpacked(co_await unpacking, use);
    } catch (...) {
        handle(std::current_exception());
    }
}

Task JobRunner::runTest(QStringList archives, QString password, std::stop_token stop) {
    const FinishGuard finishing(*this);
    try {
        for (const QString& archive : archives) {
            // A cancel between archives is thrown as JobCancelled into the shared catch, so handle
            // shows the cancel text.
            if (stop.stop_requested())
                throw JobCancelled();
            auto testing = onWorker(m_poster, [engine = m_engine, archive, password, stop] {
                engine->test(archive, password, stop);
            });
            // A failing archive leaves the loop through its exception, so the remaining archives
            // are not tested.
            co_await testing;
        }
        m_status.say(QStringLiteral("校验通过 · %1 个压缩包内容完整").arg(archives.size()));
        // Success is reported here directly rather than through succeed, so jobSucceeded is not
        // called and the password is kept.
        m_state.setProgress(1.0);
    } catch (...) {
        handle(std::current_exception());
    }
}

} // namespace vondle
