#include "PreviewFlow.h"

#include "ArchiveSettings.h"
#include "JobRunner.h"
#include "PreviewState.h"
#include "SelectionState.h"
#include "StatusLine.h"
#include "engine/EngineError.h"

#include <QFileInfo>

namespace vondle {

PreviewFlow::PreviewFlow(Parts parts, QObject* parent)
    : QObject(parent)
    , m_parts(std::move(parts)) {
    connect(&m_parts.preview, &PreviewState::passwordAnswered, this,
            &PreviewFlow::passwordAnswered);
    connect(&m_parts.preview, &PreviewState::unpackRequested, this, &PreviewFlow::unpack);
    connect(&m_parts.preview, &PreviewState::openRequested, this, &PreviewFlow::open);
    OpenedCopies::sweep();
}

void PreviewFlow::open(const QString& member) {
    const QStringList& inputs = m_parts.selection.inputs();
    if (m_parts.jobs.state().isBusy() || inputs.isEmpty())
        return;
    QString folder;
    try {
        folder = m_copies.nextFolder();
    } catch (const EngineError& error) {
        m_parts.status.setErrorMessage(error.errorDescription());
        return;
    }
    m_parts.jobs.unpackForOpening(inputs.first(), member, m_parts.settings.password(), folder);
}

void PreviewFlow::memberUnpacked(const QString& file) {
    if (m_parts.openFile)
        m_parts.openFile(file);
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
    m_parts.settings.setPassword(*password);
    preview();
}

void PreviewFlow::unpack(const QStringList& members) {
    const SelectionState& selection = m_parts.selection;
    if (!m_parts.canRun() || selection.mode() != WorkMode::Extract || members.isEmpty())
        return;
    JobSnapshot chosen = m_parts.snapshot();
    chosen.inputs = {selection.inputs().first()};
    chosen.members = members;
    m_members = members;
    m_parts.preview.setShowing(false);
    m_parts.jobs.start(chosen);
}

bool PreviewFlow::retryMembers() {
    if (m_members.isEmpty() || m_parts.selection.inputs().size() != 1)
        return false;
    unpack(m_members);
    return true;
}

} // namespace vondle
