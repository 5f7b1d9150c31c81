#pragma once

#include "JobKind.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QtGlobal>

namespace vondle {

// One finished job, shown in the result card and kept in the history.
struct JobResult {
    QUuid id;
    QString name; // last path component of the archive made, or of the archive unpacked
    JobKind kind = JobKind::Compress;
    QDateTime date;
    QString outputURL; // absolute path of the archive, volume folder or extraction folder
    qint64 inputBytes = 0;
    qint64 outputBytes = 0;

    // A result finished now, under a new id.
    static JobResult now(const QString& name, JobKind kind, const QString& outputURL,
                         qint64 inputBytes, qint64 outputBytes) {
        return {QUuid::createUuid(), name,       kind,       QDateTime::currentDateTime(),
                outputURL,           inputBytes, outputBytes};
    }

    // The one-line summary under a result: the saving of a compression, else the output size.
    QString savingsText() const;

    friend bool operator==(const JobResult&, const JobResult&) = default;
};

} // namespace vondle
