/*
 * Carries out the preview sheet's requests by listening to its signals and driving the job runner.
 * A listing, an unpack of chosen members, an open or a drag each becomes a job on the first
 * selected input with the settings' password. Opening and dragging unpack into a fresh folder from
 * m_copies, and the unpacked files come back through membersUnpacked. A drag moves from None to
 * Preparing to Offered: prepareDrag starts its job, jobEnded offers the files or clears up, and
 * endDrag decides whether the folder stays.
 */
#include "PreviewFlow.h"

#include "ArchiveSettings.h"
#include "JobRunner.h"
#include "PreviewState.h"
#include "SelectionState.h"
#include "StatusLine.h"
#include "engine/EngineError.h"
#include "engine/files/PathTools.h"

#include <QFileInfo>

#include <utility>

namespace vondle {

PreviewFlow::PreviewFlow(Parts parts, QObject* parent)
    : QObject(parent)
    , m_parts(std::move(parts)) {
    connect(&m_parts.preview, &PreviewState::passwordAnswered, this,
            &PreviewFlow::passwordAnswered);
    connect(&m_parts.preview, &PreviewState::unpackRequested, this, &PreviewFlow::unpack);
    connect(&m_parts.preview, &PreviewState::openRequested, this, &PreviewFlow::open);
    connect(&m_parts.preview, &PreviewState::dragRequested, this, &PreviewFlow::prepareDrag);
    connect(&m_parts.preview, &PreviewState::dragEnded, this, &PreviewFlow::endDrag);
    OpenedCopies::sweep();
}

void PreviewFlow::open(const QString& member) {
    const QStringList& inputs = m_parts.selection.inputs();
    // While a job runs or nothing is selected the request is dropped, not queued.
    if (m_parts.jobs.state().isBusy() || inputs.isEmpty())
        return;
    QString folder;
    // A folder that cannot be made leaves its reason as the error and starts no job.
    try {
        folder = m_copies.nextFolder();
    } catch (const EngineError& error) {
        m_parts.status.setErrorMessage(error.errorDescription());
        return;
    }
    m_parts.jobs.unpackPrivately(
        inputs.first(), {member}, m_parts.settings.password(), folder, PrivateUse::Open,
        QStringLiteral("正在打开 %1…").arg(PathTools::lastComponent(member)));
}

void PreviewFlow::membersUnpacked(const QStringList& files, PrivateUse use) {
    if (files.isEmpty())
        return;
    if (use == PrivateUse::Drag) {
        // For a drag the files are only kept here; jobEnded offers them once the job is over.
        m_dragFiles = files;
        m_parts.status.say(QStringLiteral("已准备拖出 %1 项").arg(files.size()));
        return;
    }
    const QString name = PathTools::lastComponent(files.first());
    // Only the first file is opened; an unset openFile counts as no application.
    if (m_parts.openFile && m_parts.openFile(files.first()))
        m_parts.status.say(QStringLiteral("已打开 %1").arg(name));
    else
        m_parts.status.setErrorMessage(QStringLiteral("没有可以打开“%1”的应用程序。").arg(name));
}

void PreviewFlow::prepareDrag(const QStringList& members) {
    const QStringList& inputs = m_parts.selection.inputs();
    // Every refusal still answers the sheet with an empty offer so it does not wait; a second drag
    // while one is preparing or offered is refused as well.
    if (m_parts.jobs.state().isBusy() || inputs.isEmpty() || m_drag != DragPhase::None) {
        m_parts.preview.offerDrag({});
        return;
    }
    try {
        m_dragFolder = m_copies.nextFolder();
    } catch (const EngineError& error) {
        m_parts.status.setErrorMessage(error.errorDescription());
        m_parts.preview.offerDrag({});
        return;
    }
    // Set before the job starts so jobEnded knows the job's files belong to a drag; the old files
    // are cleared so a failed job leaves none to offer.
    m_drag = DragPhase::Preparing;
    m_dragFiles.clear();
    m_parts.jobs.unpackPrivately(inputs.first(), members, m_parts.settings.password(), m_dragFolder,
                                 PrivateUse::Drag,
                                 QStringLiteral("正在准备拖出 %1 项…").arg(members.size()));
}

// The files are offered once their job is over, so that the drag, which holds the user's
// pointer, never runs inside a job.
void PreviewFlow::jobEnded() {
    // An offered drag is settled by endDrag; a later job's end leaves it alone.
    if (m_drag == DragPhase::Offered)
        return;
    if (m_drag == DragPhase::None) {
        discardDragFolder(); // a drag given up while its files were made
        return;
    }
    // The job made no files, through a failure or a cancel: the drag returns to None and the sheet
    // gets an empty offer.
    if (m_dragFiles.isEmpty()) {
        m_drag = DragPhase::None;
        discardDragFolder();
        m_parts.preview.offerDrag({});
        return;
    }
    m_drag = DragPhase::Offered;
    m_parts.preview.offerDrag(m_dragFiles);
}

void PreviewFlow::endDrag(bool dropped) {
    // The phase is reset first, so the jobEnded that follows the cancel below finds None and
    // removes the folder.
    const DragPhase phase = std::exchange(m_drag, DragPhase::None);
    if (phase == DragPhase::Preparing) {
        // Given up before the files were ready: the job stops, and its end removes them.
        m_parts.jobs.cancel();
        return;
    }
    if (phase == DragPhase::Offered && dropped)
        m_dragFolder.clear();
    discardDragFolder();
}

void PreviewFlow::discardDragFolder() {
    m_dragFiles.clear();
    // The name is emptied as the discard is made, so a second call finds nothing to remove.
    if (!m_dragFolder.isEmpty())
        m_copies.discard(std::exchange(m_dragFolder, QString()));
}

void PreviewFlow::preview() {
    const QStringList& inputs = m_parts.selection.inputs();
    if (!m_parts.jobs.state().isBusy() && !inputs.isEmpty())
        m_parts.jobs.preview(inputs.first(), m_parts.settings.password());
}

void PreviewFlow::passwordRefused(const QString& archive, bool wrong, const QString& refusal) {
    m_refusal = refusal;
    using Ask = PreviewState::PasswordAsk;
    m_parts.preview.askForPassword(wrong ? Ask::Wrong : Ask::Missing,
                                   QFileInfo(archive).fileName());
}

// The password is the archive's from now on, as if typed in the settings; without one, the
// preview ends with what the compressor said.
void PreviewFlow::passwordAnswered(const std::optional<QString>& password) {
    if (!password) {
        m_parts.status.setErrorMessage(m_refusal);
        return;
    }
    // Stored in the settings because preview() reads only the settings' password.
    m_parts.settings.setPassword(*password);
    preview();
}

void PreviewFlow::unpack(const QStringList& members) {
    const SelectionState& selection = m_parts.selection;
    // Runs only in extract mode and when canRun allows; the snapshot keeps the current settings
    // but is narrowed to the first input and the chosen members.
    if (!m_parts.canRun() || selection.mode() != WorkMode::Extract || members.isEmpty())
        return;
    JobSnapshot chosen = m_parts.snapshot();
    chosen.inputs = {selection.inputs().first()};
    chosen.members = members;
    // Remembered so retryMembers repeats this same choice; the sheet closes before the job starts.
    m_members = members;
    m_parts.preview.setShowing(false);
    m_parts.jobs.start(chosen);
}

bool PreviewFlow::retryMembers() {
    // A retry of members needs exactly one input; with none or several the caller gets false and
    // must retry otherwise.
    if (m_members.isEmpty() || m_parts.selection.inputs().size() != 1)
        return false;
    unpack(m_members);
    return true;
}

} // namespace vondle
