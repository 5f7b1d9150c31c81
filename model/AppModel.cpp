/*
 * Holds the window's state and routes every user and file-manager action through it. The
 * constructor picks the compressor (the given path or the bundled one), builds the engine and the
 * job runner with this model as its host, then the history and preview flow that read the runner's
 * state. Selection edits pass from addFiles to addExistingFiles to appendInputs, and each change
 * re-measures size under a fresh revision so late results are dropped. Compress and extract
 * requests from the file manager run at once or queue while finderRequestsWait() holds. The queue
 * is drained one request at a time after a job ends, the preview closes or holding is released.
 */
#include "AppModel.h"

#include "DesktopServices.h"
#include "DropCollector.h"
#include "DropItem.h"
#include "HistoryStore.h"
#include "JobRunner.h"
#include "JobState.h"
#include "SizeMeasure.h"
#include "engine/ArchiveEngine.h"
#include "engine/ResourceFolder.h"
#include "engine/files/ArchiveNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

namespace vondle {

namespace {

// Bound used by the destructor, shorter than the ten seconds shutdown() allows by default.
constexpr auto destructionLimit = std::chrono::seconds(5);

bool itemExists(const QString& path) {
    // False for an empty path before the filesystem is asked; otherwise true for any existing file
    // or folder.
    return !path.isEmpty() && QFileInfo::exists(path);
}

} // namespace

AppModel::AppModel(std::optional<QString> executable, std::optional<QString> history,
                   std::shared_ptr<DesktopServices> desktop, QObject* parent)
    : QObject(parent)
    , m_selectionRevision(QUuid::createUuid())
    , m_desktop(std::move(desktop))
    , m_poster(this) {
    // Only a model running the bundled compressor calls holdPrograms; a caller-given executable
    // skips it.
    if (!executable)
        ResourceFolder::holdPrograms();
    const QString compressor = executable.value_or(ResourceFolder::bundledCompressor());
    m_engine = std::make_shared<ArchiveEngine>(compressor);
    // The cast reaches the private JobHost base. The runner must exist before m_history and
    // m_previewFlow, which both take its state.
    m_jobs =
        std::make_unique<JobRunner>(static_cast<JobHost&>(*this), m_status, m_engine, m_poster);
    const QFileInfo compressorInfo(compressor);
    // Checked once; if false, canRun() stays false for the model's whole life, so neither start()
    // nor a retry ever runs a job.
    m_engineAvailable = compressorInfo.exists() && compressorInfo.isExecutable();
    m_history = std::make_unique<JobHistory>(history.value_or(HistoryStore::defaultLocation()),
                                             m_jobs->state(), m_status);
    // The preview flow gets narrow callbacks instead of the model: the run check, a fresh snapshot
    // and a file opener.
    m_previewFlow = std::make_unique<PreviewFlow>(
        PreviewFlow::Parts{*m_jobs, m_preview, m_settings, m_selection, m_status,
                           [this] { return canRun(); }, [this] { return snapshot(); },
                           [this](const QString& file) {
                               // Reports failure when the model was built without desktop
                               // services.
                               return m_desktop && m_desktop->open(file);
                           }});
    // Requests wait while the user reads a preview, and the next is taken once it closes.
    connect(&m_preview, &PreviewState::showingChanged, this, [this](bool showing) {
        // processNextFinderRequest checks finderRequestsWait() again when it runs, so a request
        // that must still wait stays queued.
        if (!showing && !m_queuedFinderRequests.isEmpty())
            m_poster.post([this] { processNextFinderRequest(); });
    });
}

AppModel::~AppModel() {
    // Long enough for a compressor that ignores SIGTERM to be killed and its staging folder to
    // go; a job still running after that is cut off below and winds down on its worker.
    shutdown(destructionLimit);
    m_poster.detach();
    cancelSizeTask();
    m_engine->cancel();
}

void AppModel::setMode(WorkMode requested) {
    // Like every selection change, ignored while a job runs.
    if (busy())
        return;
    // Only a switch between Compress and Extract clears the inputs: Compress to Extract clears,
    // while Compress to History or History to Extract keeps them.
    if (requested != WorkMode::History && requested != m_selection.mode() &&
        m_selection.mode() != WorkMode::History)
        clearFiles();
    m_selection.setMode(requested);
    m_status.setErrorMessage(std::nullopt);
}

void AppModel::clearFiles() {
    if (busy())
        return;
    m_selection.setInputs({});
    m_selection.setFinderSelectionPending(false);
    m_settings.resetArchiveName();
    m_settings.setPassword(QString());
    m_selection.setInputBytes(0);
    // A fresh revision makes any size result still in flight fail updateSize's check, so the size
    // stays 0.
    m_selectionRevision = QUuid::createUuid();
    cancelSizeTask();
    m_status.showIdle();
    m_status.setErrorMessage(std::nullopt);
    m_jobs->forgetFailures();
}

void AppModel::chooseFiles() {
    if (busy() || !m_desktop)
        return;
    const auto chosen = m_desktop->runOpenPanel(
        DesktopServices::OpenPanel::forInputs(m_selection.mode() == WorkMode::Extract));
    if (chosen)
        addFiles(*chosen, false);
}

void AppModel::addFiles(const QStringList& urls, bool autoDetect) {
    QStringList kept;
    for (const QString& url : urls) {
        // Relative paths and items no longer on disk are dropped without an error.
        if (QDir::isAbsolutePath(url) && itemExists(url))
            kept << url;
    }
    // Called even with nothing kept, which still moves the window out of History.
    addExistingFiles(kept, autoDetect);
}

void AppModel::addExistingFiles(const QStringList& paths, bool autoDetect) {
    if (busy())
        return;
    // Leaves History before the empty check, so even an empty add shows the compress view.
    if (m_selection.mode() == WorkMode::History)
        m_selection.setMode(WorkMode::Compress);
    if (paths.isEmpty())
        return;

    // By the names as given: a trailing slash names a folder, never an archive.
    const bool allArchives = std::all_of(paths.begin(), paths.end(), &AppModel::isArchive);
    // Dropping a.zip and b.7z onto an empty Compress selection switches to Extract; dropped next
    // to an already selected folder, they stay Compress inputs.
    if (autoDetect && m_selection.inputs().isEmpty() && allArchives)
        m_selection.setMode(WorkMode::Extract);
    // A mixed list is refused whole in Extract mode: nothing is added and the error stays shown.
    if (m_selection.mode() == WorkMode::Extract && !allArchives) {
        m_status.setErrorMessage(
            QStringLiteral("请选择 ZIP、7z、RAR、TAR 等压缩包；分卷文件请选择第一卷。"));
        return;
    }
    appendInputs(paths);
}

void AppModel::appendInputs(const QStringList& paths) {
    // The window's own paths may hold "." or a trailing slash; admitted requests' come clean.
    // A set answers "already selected?" at once; a drop of thousands of items stays quick.
    QStringList inputs = m_selection.inputs();
    QSet<QString> present(inputs.begin(), inputs.end());
    for (const QString& path : paths) {
        // With inputs ["/a/b"] and paths ["/a/b/", "/a/./c", "/a/c"], the cleaned names are "/a/b"
        // (skipped), "/a/c" (added) and "/a/c" (skipped), giving ["/a/b", "/a/c"].
        const QString standard = QDir::cleanPath(path);
        if (!present.contains(standard)) {
            present.insert(standard);
            inputs << standard;
        }
    }
    m_selection.setInputs(inputs);
    if (!m_selection.inputs().isEmpty())
        m_settings.suggestArchiveName(m_selection.inputs().first());
    updateSize();
    // The count is the whole selection, not just the newly added items.
    m_status.say(QStringLiteral("已添加 %1 个项目").arg(m_selection.inputs().size()));
    m_status.setErrorMessage(std::nullopt);
}

bool AppModel::acceptDrop(const QList<std::shared_ptr<DropItem>>& items) {
    if (busy())
        return false;
    QList<std::shared_ptr<DropItem>> files;
    for (const auto& item : items) {
        if (item && item->offersFileURL())
            files << item;
    }
    // Returning false lets the caller refuse a drop that offers no file location.
    if (files.isEmpty())
        return false;
    const UiPoster poster = m_poster;
    auto collector = std::make_shared<DropCollector>(
        static_cast<int>(files.size()),
        [this, poster](QStringList urls) { poster.post([this, urls] { addFiles(urls, true); }); });
    for (const auto& item : files)
        item->loadFileURL([collector](std::optional<QString> path) { collector->receive(path); });
    return true;
}

void AppModel::removeFile(const QString& url) {
    removeFiles({url});
}

void AppModel::removeFiles(const QStringList& urls) {
    if (busy())
        return;
    const QSet<QString> removed(urls.cbegin(), urls.cend());
    QStringList inputs;
    for (const QString& input : m_selection.inputs()) {
        // Matches exact stored strings, which are cleaned; "/a/b/" does not remove the stored
        // "/a/b".
        if (!removed.contains(input))
            inputs << input;
    }
    m_selection.setInputs(inputs);
    if (m_selection.inputs().isEmpty())
        m_selection.setFinderSelectionPending(false);
    updateSize();
}

void AppModel::chooseOutputDirectory() {
    if (busy() || !m_desktop)
        return;
    const auto chosen = m_desktop->runOpenPanel(DesktopServices::OpenPanel::forDestination());
    if (!chosen)
        return;
    // A cancelled panel keeps the old folder, and an empty answer goes back to saving beside the
    // originals.
    m_settings.setOutputDirectory(chosen->isEmpty() ? std::nullopt
                                                    : std::optional(chosen->first()));
}

void AppModel::reveal(const QString& url) {
    if (m_desktop)
        m_desktop->reveal(url);
}

void AppModel::dismissError() {
    m_status.setErrorMessage(std::nullopt);
}

void AppModel::showNotice(const QString& text) {
    if (!busy())
        m_status.say(text);
}

void AppModel::updateSize() {
    cancelSizeTask();
    // Adding A starts revision r1; adding B before A is measured starts r2, so A's late total
    // fails the r1 == r2 check and is ignored.
    const QUuid revision = QUuid::createUuid();
    m_selectionRevision = revision;
    std::stop_source stop;
    m_sizeTask = stop;
    SizeMeasure::measureLater(m_poster, m_selection.inputs(), stop.get_token(),
                              [this, revision](qint64 total) {
                                  if (m_selectionRevision == revision)
                                      m_selection.setInputBytes(total);
                              });
}

void AppModel::cancelSizeTask() {
    // Stops only the previous measurement and forgets it; does nothing when none runs.
    if (m_sizeTask)
        m_sizeTask->request_stop();
    m_sizeTask.reset();
}

const JobState& AppModel::job() const {
    return m_jobs->state();
}

bool AppModel::busy() const {
    return m_jobs->state().isBusy();
}

void AppModel::start() {
    if (!canRun())
        return;
    m_previewFlow->forgetMembers();
    // Settings are taken here; edits made while the job runs do not reach it.
    m_jobs->start(snapshot());
}

JobSnapshot AppModel::snapshot() const {
    JobSnapshot snapshot;
    snapshot.mode = m_selection.mode();
    snapshot.inputs = m_selection.inputs();
    snapshot.password = m_settings.password();
    snapshot.outputDirectory = m_settings.outputDirectory();
    // Surrounding spaces in the typed name never reach the job.
    snapshot.archiveName = m_settings.archiveName().trimmed();
    snapshot.options = m_settings.options();
    return snapshot;
}

void AppModel::cancel() {
    m_jobs->cancel();
}

bool AppModel::shutdown(std::chrono::milliseconds limit) {
    // One deadline covers both waits, so together they take about `limit`.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    cancel();
    cancelSizeTask();
    waitWhileBusy(deadline);
    const bool workersEnded = m_poster.waitForWorkers(deadline);
    // False when the job is still busy or a worker outlived the deadline.
    return !busy() && workersEnded;
}

// The job's coroutine resumes through events posted to this thread, so they must keep flowing
// while it winds down. User input waits: nothing new should start now.
void AppModel::waitWhileBusy(std::chrono::steady_clock::time_point deadline) {
    // Rounded up, so 0.3 ms left becomes 1 ms of waiting, not zero.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Without an application object no event loop can run, so there is nothing to wait on.
    if (!busy() || left.count() <= 0 || !QCoreApplication::instance())
        return;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The loop ends at the first of two events: busy turning false or the timer firing.
    connect(&job(), &JobState::busyChanged, &loop, [&loop](bool busy) {
        if (!busy)
            loop.quit();
    });
    limit.start(left);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void AppModel::retryFailed() {
    if (busy() || job().failedJobs().isEmpty())
        return;
    QStringList sources;
    for (const FailedJob& failed : job().failedJobs())
        sources << failed.source;
    // The selection becomes the sources of the failed items, in Extract mode.
    m_selection.setInputs(sources);
    m_selection.setMode(WorkMode::Extract);
    updateSize();
    // The preview flow takes the retry when it has members of its own to redo; otherwise an
    // ordinary extract starts, still subject to canRun().
    if (!m_previewFlow->retryMembers())
        start();
}

void AppModel::previewArchive() {
    m_previewFlow->preview();
}

void AppModel::testArchive() {
    if (!busy() && !m_selection.inputs().isEmpty())
        m_jobs->test(m_selection.inputs(), m_settings.password());
}

void AppModel::handleFinderRequest(const FinderRequest& request) {
    const std::optional<WorkMode> mode = workModeOf(request.kind);
    // An open request skips the queue and is dropped while a job runs, because addExistingFiles
    // returns while busy.
    if (!mode) {
        addExistingFiles(request.items, true);
        return;
    }
    if (finderRequestsWait()) {
        // While requests are held, a queued request does not raise the window.
        if (!m_holdingFinderRequests && m_desktop)
            m_desktop->bringToFront();
        QList<FinderRequest> queue = m_queuedFinderRequests;
        queue << request;
        setQueuedFinderRequests(queue);
        return;
    }
    if (m_desktop)
        m_desktop->bringToFront();
    clearFiles();
    // Each request saves beside its own items, whatever folder was chosen before.
    m_settings.setOutputDirectory(std::nullopt);
    m_selection.setMode(*mode);
    if (!request.items.isEmpty())
        appendInputs(request.items);
    // A compress request waits for the user to start it; until then finderRequestsWait() queues
    // later requests.
    m_selection.setFinderSelectionPending(*mode == WorkMode::Compress &&
                                          !m_selection.inputs().isEmpty());
    // The request stops here if an error message is showing after the steps above, before anything
    // runs.
    if (m_status.errorMessage())
        return;
    if (request.kind == FinderRequest::Kind::Preview)
        previewArchive();
    else if (*mode == WorkMode::Extract)
        start();
}

void AppModel::processNextFinderRequest() {
    if (!canProcessFinderRequest())
        return;
    QList<FinderRequest> queue = m_queuedFinderRequests;
    // The shortened queue is stored and announced before the request is handled.
    const FinderRequest next = queue.takeFirst();
    setQueuedFinderRequests(queue);
    handleFinderRequest(next);
}

bool AppModel::canProcessFinderRequest() const {
    return !finderRequestsWait() && !m_queuedFinderRequests.isEmpty();
}

// While requests are held, a job runs, the file manager's selection waits for the user, or the
// user reads a preview or is asked for its password.
bool AppModel::finderRequestsWait() const {
    return m_holdingFinderRequests || busy() || m_selection.finderSelectionPending() ||
           m_preview.isShowing() || m_preview.passwordAsk() != PreviewState::PasswordAsk::None;
}

void AppModel::releaseFinderRequests() {
    m_holdingFinderRequests = false;
    // Stops as soon as a handled request leaves the model waiting, for example a started
    // extraction. The rest are drained later by jobEnded or by the preview closing.
    while (canProcessFinderRequest())
        processNextFinderRequest();
}

bool AppModel::canRun() const {
    return !busy() && m_engineAvailable && !m_selection.inputs().isEmpty() &&
           m_selection.mode() != WorkMode::History;
}

bool AppModel::isArchive(const QString& url) {
    return ArchiveNames::isArchive(url);
}

void AppModel::jobStarting() {
    // A pending compress request counts as taken once its job starts.
    m_selection.setFinderSelectionPending(false);
    cancelSizeTask();
}

// A file-manager request that waited for this job is taken next, unless the job failed or was
// cancelled: the user reads what happened first.
void AppModel::jobEnded(bool proceed) {
    m_previewFlow->jobEnded();
    // When proceed is false the queue is kept for the preview closing or a release to drain.
    if (proceed && !m_queuedFinderRequests.isEmpty())
        m_poster.post([this] { processNextFinderRequest(); });
}

} // namespace vondle
