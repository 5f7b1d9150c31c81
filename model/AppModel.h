#pragma once

#include "ArchiveSettings.h"
#include "JobHistory.h"
#include "JobHost.h"
#include "JobSnapshot.h"
#include "JobState.h"
#include "PreviewFlow.h"
#include "PreviewState.h"
#include "SelectionState.h"
#include "StatusLine.h"
#include "UiPoster.h"
#include "records/ArchiveEntry.h"
#include "records/ArchiveFormat.h"
#include "records/FinderRequest.h"
#include "records/JobResult.h"
#include "records/WorkMode.h"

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
class JobRunner;

// The one state object of the window, and the only thing views reach. Every observable field
// announces a change only, right after it and carrying the new value, through its own signal;
// assigning the value a field already holds announces nothing. The selection, the running job's
// state and the status line are objects of their own that the model hands out read-only; the
// archive settings, the history and the preview are objects the views act on directly. Each
// derived value names the signals that announce its change. All members belong to the thread that
// created the model (the user-interface thread); work runs on workers and comes back there.
// Operations that would change the selection, the output folder, the history or start a job do
// nothing while a job runs.
class AppModel final : public QObject, private JobHost {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppModel)

    Q_PROPERTY(QList<vondle::FinderRequest> queuedFinderRequests READ queuedFinderRequests NOTIFY
                   queuedFinderRequestsChanged)
    Q_PROPERTY(bool engineAvailable READ engineAvailable CONSTANT)

public:
    // `executable`: the compressor, by default 7zz in the resource folder. `history`: the history
    // file, by default HistoryStore::defaultLocation(). `desktop`: panels and the file manager.
    explicit AppModel(std::optional<QString> executable = std::nullopt,
                      std::optional<QString> history = std::nullopt,
                      std::shared_ptr<DesktopServices> desktop = nullptr,
                      QObject* parent = nullptr);
    ~AppModel() override;

    // Observable state.
    const QList<FinderRequest>& queuedFinderRequests() const { return m_queuedFinderRequests; }
    // Whether the compressor is there and executable: decided once, when the model is made.
    bool engineAvailable() const { return m_engineAvailable; }
    // The mode, the selected items and their size, whether a file-manager compress request
    // waits for the user to start or discard it.
    const SelectionState& selection() const { return m_selection; }
    // The running job: busy, progress, current file, failed items.
    const JobState& job() const;
    // What the window last did, and the error it shows.
    const StatusLine& statusLine() const { return m_status; }
    // How the next archive is made and where it goes; views edit it directly. A job takes what
    // it holds when it starts.
    ArchiveSettings& settings() { return m_settings; }
    const ArchiveSettings& settings() const { return m_settings; }
    // The results of finished jobs and the list last cleared, kept in the history file.
    JobHistory& history() { return *m_history; }
    const JobHistory& history() const { return *m_history; }
    // The listing previewArchive() read last, and whether the preview sheet shows it.
    PreviewState& preview() { return m_preview; }
    const PreviewState& preview() const { return m_preview; }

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
    // Changes with job().busyChanged, queuedFinderRequestsChanged,
    // selection().finderSelectionPendingChanged, preview().showingChanged and
    // preview().passwordAskChanged.
    bool canProcessFinderRequest() const;
    // Until released, every compress or extract request is queued: nothing is brought to the
    // front or started before the window has shown. Meant for before any request comes.
    void holdFinderRequests() { m_holdingFinderRequests = true; }
    // Takes the queued requests in their order, as long as each leaves the model free.
    void releaseFinderRequests();

    // Derived texts and flags, computed on each read; each names the signals that announce its
    // change.
    // job().busyChanged, selection().inputsChanged, modeChanged.
    bool canRun() const;

    // Whether a name carries one of the archive extensions the program unpacks; by spelling only,
    // so a path with a trailing slash (no last component) is never one.
    static bool isArchive(const QString& url);

Q_SIGNALS:
    void queuedFinderRequestsChanged(const QList<vondle::FinderRequest>& queue);

private:
    // Stores `value` and announces it through `changed` when that changed the field.
    template <typename T, typename Value>
    void assign(T& field, const T& value, void (AppModel::*changed)(Value)) {
        if (field == value)
            return;
        field = value;
        Q_EMIT(this->*changed)(field);
    }

    void setQueuedFinderRequests(const QList<FinderRequest>& value) {
        assign(m_queuedFinderRequests, value, &AppModel::queuedFinderRequestsChanged);
    }
    bool busy() const;

    // Paths known to exist and be absolute: the mode follows them as addFiles describes.
    bool finderRequestsWait() const;
    void addExistingFiles(const QStringList& paths, bool autoDetect);
    void appendInputs(const QStringList& paths);
    void updateSize();
    void cancelSizeTask();
    void waitWhileBusy(std::chrono::steady_clock::time_point deadline);
    JobSnapshot snapshot() const;

    // What the job runner hands back.
    void jobStarting() override;
    void inputsMeasured(qint64 bytes) override { m_selection.setInputBytes(bytes); }
    void resultRecorded(const JobResult& result) override { m_history->record(result); }
    void jobSucceeded() override { m_settings.setPassword(QString()); }
    void previewRead(const QString& title, const QList<ArchiveEntry>& entries) override {
        m_preview.show(title, entries);
    }
    void previewNeedsPassword(const QString& archive, bool wrong, const QString& refusal) override {
        m_previewFlow->passwordRefused(archive, wrong, refusal);
    }
    void membersUnpacked(const QStringList& files, PrivateUse use) override {
        m_previewFlow->membersUnpacked(files, use);
    }
    void jobEnded(bool proceed) override;

    // Observable.
    QList<FinderRequest> m_queuedFinderRequests;
    bool m_engineAvailable = false;
    bool m_holdingFinderRequests = false;
    StatusLine m_status;
    SelectionState m_selection;
    ArchiveSettings m_settings;
    PreviewState m_preview;

    // Plain.
    std::optional<std::stop_source> m_sizeTask;
    QUuid m_selectionRevision;
    std::shared_ptr<ArchiveEngine> m_engine;
    std::shared_ptr<DesktopServices> m_desktop;
    UiPoster m_poster;
    std::unique_ptr<JobRunner> m_jobs;
    // Hold on to the runner's job state: declared after the runner, so they end first.
    std::unique_ptr<JobHistory> m_history;
    std::unique_ptr<PreviewFlow> m_previewFlow;
};

} // namespace vondle
