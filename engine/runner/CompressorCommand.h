#pragma once

#include "engine/runner/FailureContext.h"
#include "engine/runner/ProgressReporter.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vondle {

// One run of the compressor: its own arguments and how it is started and watched.
struct CompressorCommand {
    QStringList arguments;
    std::optional<QString> currentDirectory; // absent: the caller's working folder
    std::optional<QString> writableRoot;     // absent: the child may write nowhere
    // Sent to the child's standard input, followed by a newline, when not empty; never placed in
    // the argument list, which any local user can read. Empty: standard input is the null device.
    QString password;
    QString phase;
    std::optional<qint64> totalBytes;
    ProgressCallback progress;
    // The largest file the child may write (RLIMIT_FSIZE), when set.
    std::optional<qint64> fileSizeLimit;
    // Whose archive and paths the run works on, to tell its failure in the user's terms.
    FailureContext failureContext;
};

} // namespace vondle
