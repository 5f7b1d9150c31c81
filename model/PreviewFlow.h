#pragma once

#include "JobHost.h"
#include "JobSnapshot.h"
#include "engine/files/OpenedCopies.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vondle {

class ArchiveSettings;
class JobRunner;
class PreviewState;
class SelectionState;
class StatusLine;

// What a preview sets going besides its listing: it asks for the password of an archive whose
// names are encrypted and reads it again with the answer, and it unpacks the members the user
// chose in it, a retry of that extraction taking the same members, and it opens one member with
// the desktop's application from a private read-only copy, and it makes the private copies of
// chosen members that a drag out of the sheet carries. Part of the model, on the user-interface
// thread.
class PreviewFlow final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewFlow)

public:
    struct Parts {
        JobRunner& jobs;
        PreviewState& preview;
        ArchiveSettings& settings;
        const SelectionState& selection;
        StatusLine& status;
        std::function<bool()> canRun;
        std::function<JobSnapshot()> snapshot;
        // Opens a file with the desktop's application; false when there is none.
        std::function<bool(const QString&)> openFile;
    };

    explicit PreviewFlow(Parts parts, QObject* parent = nullptr);

    // Reads the listing of the first input with the settings' password, unless a job runs.
    void preview();
    // The listing was refused for want of a password (`wrong`: the one given); `refusal` is what
    // is left as the error if the user gives none.
    void passwordRefused(const QString& archive, bool wrong, const QString& refusal);
    // A job of the whole selection starts: a later retry is of whole archives again.
    void forgetMembers() { m_members.clear(); }
    // Retries the failed extraction of chosen members of the only input; false when the last
    // extraction was not one.
    bool retryMembers();
    // Hands a member unpacked for opening to the desktop's application for it, or keeps the
    // files unpacked for a drag until the job ends.
    void membersUnpacked(const QStringList& files, PrivateUse use);
    // A job ended: a drag waiting for its files gets them, or none when the job failed.
    void jobEnded();

private:
    void passwordAnswered(const std::optional<QString>& password);
    void unpack(const QStringList& members);
    void open(const QString& member);
    void prepareDrag(const QStringList& members);
    void endDrag(bool dropped);
    void discardDragFolder();

    Parts m_parts;
    QString m_refusal;
    QStringList m_members; // the members the last extraction was limited to
    OpenedCopies m_copies;
    // A drag's copies are made, then offered; dropped ones stay until the program ends, since
    // the file manager may still be copying them, and any others go at once.
    enum class DragPhase { None, Preparing, Offered };
    DragPhase m_drag = DragPhase::None;
    QString m_dragFolder;
    QStringList m_dragFiles;
};

} // namespace vondle
