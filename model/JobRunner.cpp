#include "JobRunner.h"

#include "AppModel.h"
#include "HistoryStore.h"
#include "HistoryWriter.h"
#include "SizeMeasure.h"
#include "Task.h"
#include "engine/ArchiveEngine.h"
#include "engine/EngineError.h"
#include "engine/FailureText.h"
#include "engine/ZipPassword.h"
#include "engine/files/FileError.h"
#include "engine/files/OutputNaming.h"
#include "engine/files/PathTools.h"
#include "records/ProgressTexts.h"

#include <QFileInfo>

#include <cerrno>

namespace vondle {

namespace {

QString lastComponent(const QString& path) {
    return PathTools::lastComponent(path);
}

} // namespace

// Ends the job once, when the coroutine that holds it returns, wherever it returns. A frame
// destroyed while it waits because the model went away ends nothing: the model's poster is
// detached by then.
class JobRunner::FinishGuard {
public:
    explicit FinishGuard(JobRunner& runner)
        : m_runner(runner)
        , m_poster(runner.m_model.m_poster) {}
    FinishGuard(const FinishGuard&) = delete;
    FinishGuard& operator=(const FinishGuard&) = delete;
    ~FinishGuard() {
        if (m_poster.attached())
            m_runner.finish();
    }

private:
    JobRunner& m_runner;
    UiPoster m_poster;
};

JobRunner::JobRunner(AppModel& model)
    : m_model(model) {}

void JobRunner::start() {
    if (!m_model.canRun())
        return;
    Snapshot snapshot;
    snapshot.mode = m_model.mode();
    snapshot.inputs = m_model.inputs();
    snapshot.password = m_model.password();
    snapshot.outputDirectory = m_model.outputDirectory();
    snapshot.archiveName = m_model.archiveName().trimmed();
    if (snapshot.mode == WorkMode::Compress &&
        !OutputNaming::isValidArchiveName(snapshot.archiveName)) {
        m_model.setErrorMessage(QStringLiteral("请输入有效的压缩包名称，不要包含 /、: 或换行。"));
        return;
    }
    const ArchiveFormat format = m_model.format();
    snapshot.options = ArchiveOptions(format, m_model.compressionLevel(),
                                      supportsPassword(format) ? m_model.password() : QString(),
                                      supportsVolumes(format) ? m_model.volumeMB() : 0,
                                      m_model.excludeMacMetadata());
    if (snapshot.mode == WorkMode::Compress) {
        if (const QString problem = ZipPassword::compressionProblem(snapshot.options);
            !problem.isEmpty()) {
            m_model.setErrorMessage(problem);
            return;
        }
    }
    if (snapshot.mode == WorkMode::Extract) {
        qint64 total = 0;
        for (const QString& archive : snapshot.inputs)
            total += SizeMeasure::fileSize(archive);
        m_model.setInputBytes(total);
    }
    const std::stop_token stop = begin(QStringLiteral("正在准备…"));
    if (snapshot.mode == WorkMode::Extract)
        runExtractionBatch(std::move(snapshot), stop);
    else
        runCompression(std::move(snapshot), stop);
}

void JobRunner::cancel() {
    if (!m_model.isBusy() || m_model.isCancelling())
        return;
    m_model.setIsCancelling(true);
    m_model.setStatus(QStringLiteral("正在取消…"));
    if (m_task)
        m_task->request_stop();
    m_model.m_engine->cancel();
}

void JobRunner::retryFailed() {
    if (m_model.isBusy() || m_model.failedJobs().isEmpty())
        return;
    QStringList sources;
    for (const FailedJob& job : m_model.failedJobs())
        sources << job.source;
    m_model.setInputs(sources);
    m_model.assignMode(WorkMode::Extract);
    m_model.updateSize();
    start();
}

void JobRunner::previewArchive() {
    if (m_model.isBusy() || m_model.inputs().isEmpty())
        return;
    const QString archive = m_model.inputs().first();
    const QString password = m_model.password();
    runPreview(archive, password, begin(QStringLiteral("正在读取压缩包目录…")));
}

void JobRunner::testArchive() {
    if (m_model.isBusy() || m_model.inputs().isEmpty())
        return;
    const QStringList archives = m_model.inputs();
    const QString password = m_model.password();
    runTest(archives, password, begin(QStringLiteral("正在检查压缩包完整性…")));
}

std::stop_token JobRunner::begin(const QString& status) {
    m_model.setFinderSelectionPending(false);
    m_model.cancelSizeTask();
    m_model.m_operationID = QUuid::createUuid();
    m_model.setIsBusy(true);
    m_model.setIsCancelling(false);
    m_model.setFailedJobs({});
    m_model.setStartedAt(QDateTime::currentDateTime());
    m_model.setCurrentFileName(QString());
    m_model.setBatchPosition(QString());
    m_model.setActivity(std::nullopt);
    m_model.setErrorMessage(std::nullopt);
    m_model.setStatus(status);
    m_model.setProgress(std::nullopt);
    m_task.emplace();
    return m_task->get_token();
}

void JobRunner::finish() {
    const bool proceed =
        !taskCancelled() && !m_model.errorMessage() && m_model.failedJobs().isEmpty();
    m_model.setIsBusy(false);
    m_model.setIsCancelling(false);
    m_task.reset();
    m_model.m_operationID = QUuid::createUuid();
    if (proceed && !m_model.queuedFinderRequests().isEmpty()) {
        AppModel* model = &m_model;
        m_model.m_poster.post([model] { model->processNextFinderRequest(); });
    }
}

bool JobRunner::taskCancelled() const {
    return m_task && m_task->stop_requested();
}

void JobRunner::handle(std::exception_ptr failure) {
    const bool jobCancelled = taskCancelled() || isJobCancellation(failure);
    m_model.setProgress(std::nullopt);
    if (!jobCancelled) {
        m_model.setErrorMessage(describeFailure(failure));
        m_model.setStatus(QStringLiteral("未完成，请检查提示后重试"));
        return;
    }
    m_model.setStatus(m_model.failedJobs().isEmpty()
                          ? QStringLiteral("已取消 · 原文件未改动")
                          : QStringLiteral("已取消 · 已完成的结果已保留"));
}

ProgressCallback JobRunner::progressHandler() const {
    AppModel* model = &m_model;
    const UiPoster poster = m_model.m_poster;
    const QUuid token = m_model.m_operationID;
    return [model, poster, token](const ArchiveProgress& snapshot) {
        poster.post([model, token, snapshot] {
            if (!model->isBusy() || model->m_operationID != token || model->isCancelling())
                return;
            model->setActivity(snapshot);
            model->setProgress(snapshot.fraction);
            if (!snapshot.phase.isEmpty())
                model->setStatus(snapshot.phase);
        });
    };
}

void JobRunner::recordResult(const QString& name, JobKind kind, const QString& output,
                             qint64 inputBytes, qint64 outputBytes) {
    JobResult result;
    result.id = QUuid::createUuid();
    result.name = name;
    result.kind = kind;
    result.date = QDateTime::currentDateTime();
    result.outputURL = output;
    result.inputBytes = inputBytes;
    result.outputBytes = outputBytes;
    QList<JobResult> results = m_model.results();
    results.prepend(result);
    if (results.size() > HistoryStore::capacity)
        results.resize(HistoryStore::capacity);
    m_model.setResults(results);
    // The window shows the result even when the file cannot take it.
    m_model.m_historyWriter->saveLater(m_model.historyURL(), results);
}

Task JobRunner::runCompression(Snapshot snapshot, std::stop_token stop) {
    const FinishGuard finishing(*this);
    const QStringList& inputs = snapshot.inputs;
    m_model.setCurrentFileName(inputs.size() == 1
                                   ? lastComponent(inputs.first())
                                   : QStringLiteral("%1 个文件或文件夹").arg(inputs.size()));
    const QString parent = snapshot.outputDirectory.value_or(PathTools::parentPath(inputs.first()));
    const QString extension = fileExtension(snapshot.options.format);
    const QString stem = OutputNaming::archiveStem(snapshot.archiveName, extension);
    if (stem.isEmpty() || stem == QStringLiteral(".") || stem == QStringLiteral("..")) {
        handle(std::make_exception_ptr(
            FileError("write", toFsPath(PathTools::join(parent, snapshot.archiveName)),
                      std::error_code(EINVAL, std::generic_category()))));
        co_return;
    }
    const bool volumes = snapshot.options.volumeMB >= 1;
    // The engine publishes under the next free name when this one is taken, before or while it
    // works (another job may publish first), and returns what it used.
    const QString destination = OutputNaming::numberedArchiveURL(parent, stem, extension, 1);

    auto measuringInputs =
        onWorker(m_model.m_poster, [inputs, stop] { return SizeMeasure::measure(inputs, stop); });
    const qint64 inputBytes = co_await measuringInputs;
    // A cancelled walk ends early with a partial total, which must not replace the selection's.
    if (stop.stop_requested()) {
        handle(std::make_exception_ptr(JobCancelled()));
        co_return;
    }
    m_model.setInputBytes(inputBytes);

    QStringList outputs;
    try {
        auto compressing = onWorker(m_model.m_poster, [engine = m_model.m_engine, inputs,
                                                       destination, options = snapshot.options,
                                                       progress = progressHandler(), stop] {
            return engine->compress(inputs, destination, options, progress, stop,
                                    NameCollision::Renumber);
        });
        outputs = co_await compressing;
    } catch (...) {
        handle(std::current_exception());
        co_return;
    }

    // Measured to the end even when a cancel arrives now: the archive is already published.
    auto measuringOutputs =
        onWorker(m_model.m_poster, [outputs] { return SizeMeasure::measure(outputs); });
    const qint64 outputBytes = co_await measuringOutputs;
    if (!outputs.isEmpty()) {
        const QString output = volumes ? PathTools::parentPath(outputs.first()) : outputs.first();
        // Volumes are named after the archive: "归档 (2).7z.001".
        const QString name =
            volumes ? PathTools::pathStem(outputs.first()) : lastComponent(outputs.first());
        recordResult(name, JobKind::Compress, output, inputBytes, outputBytes);
    }
    m_model.setStatus(QStringLiteral("压缩完成 · 原文件已保留"));
    m_model.setProgress(m_model.failedJobs().isEmpty() ? std::optional(1.0) : std::nullopt);
    if (m_model.failedJobs().isEmpty())
        m_model.setPassword(QString());
}

Task JobRunner::runExtractionBatch(Snapshot snapshot, std::stop_token stop) {
    const FinishGuard finishing(*this);
    const QStringList& archives = snapshot.inputs;
    const qsizetype count = archives.size();
    int succeeded = 0;
    const auto failRemaining = [&](qsizetype from, const QString& message) {
        QList<FailedJob> failed = m_model.failedJobs();
        for (qsizetype j = from; j < count; ++j)
            failed << FailedJob(archives[j], message);
        m_model.setFailedJobs(failed);
    };

    for (qsizetype i = 0; i < count; ++i) {
        const QString archive = archives[i];
        if (stop.stop_requested()) {
            failRemaining(i, QStringLiteral("任务取消，尚未处理"));
            handle(std::make_exception_ptr(JobCancelled()));
            co_return;
        }
        m_model.setCurrentFileName(lastComponent(archive));
        m_model.m_operationID = QUuid::createUuid();
        m_model.setBatchPosition(QStringLiteral("%1 / %2").arg(i + 1).arg(count));
        m_model.setStatus(QStringLiteral("正在读取压缩包…"));
        m_model.setActivity(std::nullopt);
        m_model.setProgress(std::nullopt);

        const QString parent = snapshot.outputDirectory.value_or(PathTools::parentPath(archive));
        // Numbered by the engine when taken, as for compression.
        const QString destination = PathTools::join(parent, OutputNaming::extractionStem(archive));

        std::exception_ptr failure;
        QString folder;
        try {
            auto extracting = onWorker(m_model.m_poster, [engine = m_model.m_engine, archive,
                                                          destination, password = snapshot.password,
                                                          progress = progressHandler(), stop] {
                return engine->extract(archive, destination, password, progress, stop,
                                       NameCollision::Renumber);
            });
            folder = co_await extracting;
        } catch (...) {
            failure = std::current_exception();
        }

        if (failure) {
            if (stop.stop_requested() || isJobCancellation(failure)) {
                failRemaining(i, QStringLiteral("任务取消，尚未完成"));
                handle(std::make_exception_ptr(JobCancelled()));
                co_return;
            }
            QList<FailedJob> failed = m_model.failedJobs();
            failed << FailedJob(archive, describeFailure(failure));
            m_model.setFailedJobs(failed);
            continue;
        }

        auto measuring =
            onWorker(m_model.m_poster, [folder] { return SizeMeasure::measure({folder}); });
        const qint64 outputBytes = co_await measuring;
        recordResult(lastComponent(archive), JobKind::Extract, folder,
                     SizeMeasure::fileSize(archive), outputBytes);
        ++succeeded;
    }

    const qsizetype failures = m_model.failedJobs().size();
    m_model.setStatus(ProgressTexts::batchSummaryText(succeeded, failures));
    if (count == 1 && failures > 0)
        m_model.setErrorMessage(m_model.failedJobs().first().message);
    m_model.setProgress(failures == 0 ? std::optional(1.0) : std::nullopt);
    if (failures == 0)
        m_model.setPassword(QString());
}

Task JobRunner::runPreview(QString archive, QString password, std::stop_token stop) {
    const FinishGuard finishing(*this);
    try {
        auto listing =
            onWorker(m_model.m_poster, [engine = m_model.m_engine, archive, password, stop] {
                return engine->list(archive, password, stop);
            });
        const QList<ArchiveEntry> entries = co_await listing;
        m_model.setPreviewEntries(entries);
        m_model.setPreviewTitle(lastComponent(archive));
        m_model.setShowingPreview(true);
        m_model.setStatus(QStringLiteral("已读取 %1 个条目").arg(entries.size()));
    } catch (...) {
        handle(std::current_exception());
    }
}

Task JobRunner::runTest(QStringList archives, QString password, std::stop_token stop) {
    const FinishGuard finishing(*this);
    try {
        for (const QString& archive : archives) {
            if (stop.stop_requested())
                throw JobCancelled();
            auto testing =
                onWorker(m_model.m_poster, [engine = m_model.m_engine, archive, password, stop] {
                    engine->test(archive, password, stop);
                });
            co_await testing;
        }
        m_model.setStatus(QStringLiteral("校验通过 · %1 个压缩包内容完整").arg(archives.size()));
        m_model.setProgress(1.0);
    } catch (...) {
        handle(std::current_exception());
    }
}

} // namespace vondle
