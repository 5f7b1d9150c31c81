#pragma once

#include "records/ArchiveOptions.h"
#include "records/WorkMode.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vondle {

// What a job captures from the window's settings when it starts; later edits do not reach it.
struct JobSnapshot {
    WorkMode mode = WorkMode::Compress;
    QStringList inputs;
    std::optional<QString> outputDirectory;
    ArchiveOptions options;
    QString archiveName;
    QString password;
    // For the extraction of one archive: only these members, as its listing names them (a
    // folder with everything below it); the whole archive when empty.
    QStringList members;
};

} // namespace vondle
