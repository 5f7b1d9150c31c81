#pragma once

#include "records/ArchiveEntry.h"
#include "records/JobResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vondle {

// What members unpacked into the private folder are for: opening one with its application, or
// carrying chosen ones out in a drag.
enum class PrivateUse { Open, Drag };

// What a job hands back to the window's state besides its own progress and status. Called on
// the user-interface thread only.
class JobHost {
public:
    JobHost() = default;
    JobHost(const JobHost&) = delete;
    JobHost& operator=(const JobHost&) = delete;

    // A job is about to start: a file-manager selection waiting to be started is taken, and the
    // measurement of the selection is no longer wanted.
    virtual void jobStarting() = 0;
    // The job measured its inputs itself.
    virtual void inputsMeasured(qint64 bytes) = 0;
    virtual void resultRecorded(const JobResult& result) = 0;
    // Every item succeeded, so the password is not kept for the next job.
    virtual void jobSucceeded() = 0;
    virtual void previewRead(const QString& title, const QList<ArchiveEntry>& entries) = 0;
    // The archive's names are encrypted and the compressor would not read them without a
    // password (`wrong`: with the one given); `refusal` says so to the user.
    virtual void previewNeedsPassword(const QString& archive, bool wrong,
                                      const QString& refusal) = 0;
    // Members unpacked on their own for `use` are ready at `files`.
    virtual void membersUnpacked(const QStringList& files, PrivateUse use) = 0;
    // The job is over and no longer busy; `proceed` when it was neither cancelled nor failed.
    virtual void jobEnded(bool proceed) = 0;

protected:
    virtual ~JobHost() = default;
};

} // namespace vondle
