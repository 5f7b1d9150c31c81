#pragma once

#include "engine/EngineError.h"
#include "engine/runner/FailureContext.h"
#include "engine/runner/ProgressReporter.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vondle {

// One run of the compressor, or of another program the engine runs the same way: its own
// arguments and how it is started and watched.
struct CompressorCommand {
    // Absent: the compressor the engine was given.
    std::optional<QString> program;
    QStringList arguments;
    std::optional<QString> currentDirectory; // absent: the caller's working folder
    std::optional<QString> writableRoot;     // absent: the child may write nowhere
    // Sent to the child's standard input, followed by a newline, when not empty; never placed in
    // the argument list, which any local user can read. Empty: standard input is the null device.
    QString password;
    // A descriptor of the caller's, open until the run has ended, as standard input in place of
    // the password; -1: none.
    int standardInput = -1;
    // A descriptor of the caller's, open until the run has ended, that takes the child's
    // standard output (its messages then come from standard error alone); -1: standard output
    // and error share the pipe the runner reads.
    int standardOutput = -1;
    QString phase;
    std::optional<qint64> totalBytes;
    ProgressCallback progress;
    // The largest file the child may write (RLIMIT_FSIZE), when set.
    std::optional<qint64> fileSizeLimit;
    // Whose archive and paths the run works on, to tell its failure in the user's terms.
    FailureContext failureContext;
    // For a program that tells its failures in its own way: the error its status and output
    // mean, or nothing when they are to be read as the compressor's.
    std::function<std::optional<EngineError>(int status, QByteArrayView output)> failureMeaning;
};

} // namespace vondle
