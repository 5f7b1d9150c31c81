#pragma once

#include "UiPoster.h"
#include "records/ArchiveEntry.h"
#include "records/ArchiveFormat.h"
#include "records/ArchiveProgress.h"
#include "records/FailedJob.h"
#include "records/FinderRequest.h"
#include "records/JobResult.h"
#include "records/WorkMode.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

namespace vondle {

class ArchiveEngine;
class DesktopServices;
class DropItem;
class HistoryWriter;
class JobRunner;

// The one state object of the window, and the only thing views reach. Every observable field
// announces each assignment, equal values included, through its own change signal; the derived
// values announce themselves together through derivedChanged(). All members belong to the thread
// that created the model (the user-interface thread); work runs on workers and comes back there.
// Operations that would change the selection, the output folder, the history or start a job do
// nothing while a job runs.
class AppModel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppModel)

    Q_PROPERTY(vondle::WorkMode mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(QStringList inputs READ inputs NOTIFY inputsChanged)
    Q_PROPERTY(vondle::ArchiveFormat format READ format WRITE setFormat NOTIFY formatChanged)
    Q_PROPERTY(qint64 compressionLevel READ compressionLevel WRITE setCompressionLevel NOTIFY
                   compressionLevelChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(qint64 volumeMB READ volumeMB WRITE setVolumeMB NOTIFY volumeMBChanged)
    Q_PROPERTY(bool excludeMacMetadata READ excludeMacMetadata WRITE setExcludeMacMetadata NOTIFY
                   excludeMacMetadataChanged)
    Q_PROPERTY(std::optional<QString> outputDirectory READ outputDirectory WRITE setOutputDirectory
                   NOTIFY outputDirectoryChanged)
    Q_PROPERTY(QString archiveName READ archiveName WRITE setArchiveName NOTIFY archiveNameChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(std::optional<double> progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(std::optional<vondle::ArchiveProgress> activity READ activity NOTIFY activityChanged)
    Q_PROPERTY(bool isCancelling READ isCancelling NOTIFY isCancellingChanged)
    Q_PROPERTY(QString currentFileName READ currentFileName NOTIFY currentFileNameChanged)
    Q_PROPERTY(QString batchPosition READ batchPosition NOTIFY batchPositionChanged)
    Q_PROPERTY(std::optional<QDateTime> startedAt READ startedAt NOTIFY startedAtChanged)
    Q_PROPERTY(QList<vondle::FailedJob> failedJobs READ failedJobs NOTIFY failedJobsChanged)
    Q_PROPERTY(QList<vondle::FinderRequest> queuedFinderRequests READ queuedFinderRequests NOTIFY
                   queuedFinderRequestsChanged)
    Q_PROPERTY(
        QList<vondle::JobResult> clearedHistory READ clearedHistory NOTIFY clearedHistoryChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QList<vondle::JobResult> results READ results NOTIFY resultsChanged)
    Q_PROPERTY(
        QList<vondle::ArchiveEntry> previewEntries READ previewEntries NOTIFY previewEntriesChanged)
    Q_PROPERTY(bool showingPreview READ showingPreview WRITE setShowingPreview NOTIFY
                   showingPreviewChanged)
    Q_PROPERTY(QString previewTitle READ previewTitle NOTIFY previewTitleChanged)
    Q_PROPERTY(qint64 inputBytes READ inputBytes NOTIFY inputBytesChanged)
    Q_PROPERTY(bool engineAvailable READ engineAvailable NOTIFY engineAvailableChanged)
    Q_PROPERTY(bool finderSelectionPending READ finderSelectionPending NOTIFY
                   finderSelectionPendingChanged)

public:
    // `executable`: the compressor, by default 7zz in the resource folder. `history`: the history
    // file, by default HistoryStore::defaultLocation(). `desktop`: panels and the file manager.
    explicit AppModel(std::optional<QString> executable = std::nullopt,
                      std::optional<QString> history = std::nullopt,
                      std::shared_ptr<DesktopServices> desktop = nullptr,
                      QObject* parent = nullptr);
    ~AppModel() override;

    // Observable state.
    WorkMode mode() const { return m_mode; }
    const QStringList& inputs() const { return m_inputs; }
    ArchiveFormat format() const { return m_format; }
    qint64 compressionLevel() const { return m_compressionLevel; }
    const QString& password() const { return m_password; }
    qint64 volumeMB() const { return m_volumeMB; }
    bool excludeMacMetadata() const { return m_excludeMacMetadata; }
    const std::optional<QString>& outputDirectory() const { return m_outputDirectory; }
    const QString& archiveName() const { return m_archiveName; }
    bool isBusy() const { return m_isBusy; }
    std::optional<double> progress() const { return m_progress; }
    const std::optional<ArchiveProgress>& activity() const { return m_activity; }
    bool isCancelling() const { return m_isCancelling; }
    const QString& currentFileName() const { return m_currentFileName; }
    const QString& batchPosition() const { return m_batchPosition; }
    const std::optional<QDateTime>& startedAt() const { return m_startedAt; }
    const QList<FailedJob>& failedJobs() const { return m_failedJobs; }
    const QList<FinderRequest>& queuedFinderRequests() const { return m_queuedFinderRequests; }
    const QList<JobResult>& clearedHistory() const { return m_clearedHistory; }
    const QString& status() const { return m_status; }
    // The status is the resting "ready" line: nothing has been said since the start or since the
    // selection was last cleared. Changes together with status, before its announcement.
    bool statusIsIdle() const { return m_statusIsIdle; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const QList<JobResult>& results() const { return m_results; }
    const QList<ArchiveEntry>& previewEntries() const { return m_previewEntries; }
    bool showingPreview() const { return m_showingPreview; }
    const QString& previewTitle() const { return m_previewTitle; }
    qint64 inputBytes() const { return m_inputBytes; }
    bool engineAvailable() const { return m_engineAvailable; }
    // The selection came from a file-manager compress request and waits for the user to start or
    // discard it; announced like the fields above.
    bool finderSelectionPending() const { return m_finderSelectionPending; }

    // Settings the views edit directly; never validated on assignment. A format that cannot take
    // a password or volumes clears them (announced after the format is in place, before the
    // format's own announcement).
    void setFormat(ArchiveFormat value);
    void setCompressionLevel(qint64 value);
    void setPassword(const QString& value);
    void setVolumeMB(qint64 value);
    // Splitting off sets no volume size; on keeps a size already set, else takes the default.
    void setVolumesEnabled(bool on);
    static constexpr qint64 defaultVolumeMB = 100;
    void setExcludeMacMetadata(bool value);
    void setOutputDirectory(const std::optional<QString>& value);
    void setArchiveName(const QString& value);
    void setShowingPreview(bool value);

    // Plain state.
    const QString& historyURL() const { return m_historyURL; }
    // Identifies the current job step; progress reports of an ended step carry another one.
    const QUuid& operationID() const { return m_operationID; }

    // Selection and modes.
    void setMode(WorkMode requested);
    void clearFiles();
    void chooseFiles();
    // Takes absolute paths only (callers turn file:// URIs into paths); others and missing items
    // are dropped. Entries are stored cleaned: no "." or "..", no trailing slash.
    void addFiles(const QStringList& urls, bool autoDetect);
    // Accepts a drop when at least one item offers a file location; the items are added (with
    // archive detection) once all of them have answered.
    bool acceptDrop(const QList<std::shared_ptr<DropItem>>& items);
    void removeFile(const QString& url);
    // Removes several items in one change of the selection.
    void removeFiles(const QStringList& urls);
    void chooseOutputDirectory();
    void reveal(const QString& url);
    void dismissError();
    // A sentence that is about no job (the single-instance channel turned off, a request from
    // the file manager that could not be served): shown as the status. Ignored while a job runs,
    // whose status it would cut short.
    void showNotice(const QString& text);

    // Jobs: one at a time, never blocking the calling thread.
    void start();
    void cancel();
    // For closing: cancels a running job as cancel() does and keeps this thread's events (user
    // input aside) flowing until the job has wound down, so that no compressor or staging folder
    // outlives it; then waits for the model's own workers. True when all ended within `limit`.
    // The destructor calls it too, with a shorter limit.
    bool shutdown(std::chrono::milliseconds limit = std::chrono::seconds(10));
    void retryFailed();
    void previewArchive();
    void testArchive();

    // Requests from the command line or the file manager, admitted where they entered the
    // program, so taken as they are. An open request adds its files as a drop does, at once or
    // (while a job runs) not at all; a compress or extract request replaces the selection, and
    // is taken at once when the model is free and no request is held, else queued.
    void handleFinderRequest(const FinderRequest& request);
    void processNextFinderRequest();
    // Derived, like the values below.
    bool canProcessFinderRequest() const;
    // Until released, every compress or extract request is queued: nothing is brought to the
    // front or started before the window has shown. Meant for before any request comes.
    void holdFinderRequests() { m_holdingFinderRequests = true; }
    // Takes the queued requests in their order, as long as each leaves the model free.
    void releaseFinderRequests();

    // History.
    void clearHistory();
    void restoreHistory();
    void permanentlyClearHistory();

    // Derived texts and flags, computed on each read. derivedChanged() announces all of them.
    QString totalInputSize() const;
    QString outputLocationText() const;
    QString selectionSummary() const;
    QString primaryTitle() const;
    bool canRun() const;
    QString speedText() const;
    QString remainingText() const;
    static QString durationText(double seconds);

    // Whether a name carries one of the archive extensions the program unpacks; by spelling only,
    // so a path with a trailing slash (no last component) is never one.
    static bool isArchive(const QString& url);

Q_SIGNALS:
    void modeChanged();
    void inputsChanged();
    void formatChanged();
    void compressionLevelChanged();
    void passwordChanged();
    void volumeMBChanged();
    void excludeMacMetadataChanged();
    void outputDirectoryChanged();
    void archiveNameChanged();
    void isBusyChanged();
    void progressChanged();
    void activityChanged();
    void isCancellingChanged();
    void currentFileNameChanged();
    void batchPositionChanged();
    void startedAtChanged();
    void failedJobsChanged();
    void queuedFinderRequestsChanged();
    void clearedHistoryChanged();
    void statusChanged();
    void errorMessageChanged();
    void resultsChanged();
    void previewEntriesChanged();
    void showingPreviewChanged();
    void previewTitleChanged();
    void inputBytesChanged();
    void engineAvailableChanged();
    void finderSelectionPendingChanged();
    // Emitted synchronously, right after each assignment of a field that canRun,
    // selectionSummary, totalInputSize, primaryTitle, outputLocationText, speedText,
    // remainingText or canProcessFinderRequest reads: inputs, inputBytes, isBusy, mode,
    // engineAvailable, outputDirectory, activity, queuedFinderRequests, finderSelectionPending.
    void derivedChanged();

private:
    friend class JobRunner;

    template <typename T>
    void assign(T& field, const T& value, void (AppModel::*changed)()) {
        field = value;
        Q_EMIT(this->*changed)();
    }

    void assignMode(WorkMode value) { assign(m_mode, value, &AppModel::modeChanged); }
    void setInputs(const QStringList& value) { assign(m_inputs, value, &AppModel::inputsChanged); }
    void setIsBusy(bool value) { assign(m_isBusy, value, &AppModel::isBusyChanged); }
    void setProgress(std::optional<double> value) {
        assign(m_progress, value, &AppModel::progressChanged);
    }
    void setActivity(const std::optional<ArchiveProgress>& value) {
        assign(m_activity, value, &AppModel::activityChanged);
    }
    void setIsCancelling(bool value) {
        assign(m_isCancelling, value, &AppModel::isCancellingChanged);
    }
    void setCurrentFileName(const QString& value) {
        assign(m_currentFileName, value, &AppModel::currentFileNameChanged);
    }
    void setBatchPosition(const QString& value) {
        assign(m_batchPosition, value, &AppModel::batchPositionChanged);
    }
    void setStartedAt(const std::optional<QDateTime>& value) {
        assign(m_startedAt, value, &AppModel::startedAtChanged);
    }
    void setFailedJobs(const QList<FailedJob>& value) {
        assign(m_failedJobs, value, &AppModel::failedJobsChanged);
    }
    void setQueuedFinderRequests(const QList<FinderRequest>& value) {
        assign(m_queuedFinderRequests, value, &AppModel::queuedFinderRequestsChanged);
    }
    void setClearedHistory(const QList<JobResult>& value) {
        assign(m_clearedHistory, value, &AppModel::clearedHistoryChanged);
    }
    void setStatus(const QString& value) {
        m_statusIsIdle = false;
        assign(m_status, value, &AppModel::statusChanged);
    }
    void showIdleStatus();
    void setErrorMessage(const std::optional<QString>& value) {
        assign(m_errorMessage, value, &AppModel::errorMessageChanged);
    }
    void setResults(const QList<JobResult>& value) {
        assign(m_results, value, &AppModel::resultsChanged);
    }
    void setPreviewEntries(const QList<ArchiveEntry>& value) {
        assign(m_previewEntries, value, &AppModel::previewEntriesChanged);
    }
    void setPreviewTitle(const QString& value) {
        assign(m_previewTitle, value, &AppModel::previewTitleChanged);
    }
    void setInputBytes(qint64 value) { assign(m_inputBytes, value, &AppModel::inputBytesChanged); }
    void setFinderSelectionPending(bool value) {
        assign(m_finderSelectionPending, value, &AppModel::finderSelectionPendingChanged);
    }

    // Paths known to exist and be absolute: the mode follows them as addFiles describes.
    void addExistingFiles(const QStringList& paths, bool autoDetect);
    void appendInputs(const QStringList& paths);
    void updateSize();
    void cancelSizeTask();
    void waitWhileBusy(std::chrono::steady_clock::time_point deadline);

    // Observable.
    WorkMode m_mode = WorkMode::Compress;
    QStringList m_inputs;
    ArchiveFormat m_format = ArchiveFormat::Zip;
    qint64 m_compressionLevel = 5;
    QString m_password;
    qint64 m_volumeMB = 0;
    bool m_excludeMacMetadata = true;
    std::optional<QString> m_outputDirectory;
    QString m_archiveName;
    bool m_isBusy = false;
    std::optional<double> m_progress;
    std::optional<ArchiveProgress> m_activity;
    bool m_isCancelling = false;
    QString m_currentFileName;
    QString m_batchPosition;
    std::optional<QDateTime> m_startedAt;
    QList<FailedJob> m_failedJobs;
    QList<FinderRequest> m_queuedFinderRequests;
    QList<JobResult> m_clearedHistory;
    QString m_status;
    bool m_statusIsIdle = true;
    std::optional<QString> m_errorMessage;
    QList<JobResult> m_results;
    QList<ArchiveEntry> m_previewEntries;
    bool m_showingPreview = false;
    QString m_previewTitle;
    qint64 m_inputBytes = 0;
    bool m_engineAvailable = false;
    bool m_finderSelectionPending = false;
    bool m_holdingFinderRequests = false;

    // Plain.
    std::optional<std::stop_source> m_sizeTask;
    QUuid m_selectionRevision;
    QUuid m_operationID;
    std::shared_ptr<ArchiveEngine> m_engine;
    QString m_historyURL;
    std::shared_ptr<DesktopServices> m_desktop;
    std::unique_ptr<HistoryWriter> m_historyWriter;
    UiPoster m_poster;
    std::unique_ptr<JobRunner> m_jobs;
};

} // namespace vondle
