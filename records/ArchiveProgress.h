#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace vondle {

// One progress snapshot handed to an operation's progress callback. A snapshot without a
// fraction only announces a phase; the completion snapshot has a fraction of exactly 1.
struct ArchiveProgress {
    std::optional<double> fraction;
    QString phase;
    std::optional<qint64> completedBytes;
    std::optional<qint64> totalBytes;
    std::optional<double> bytesPerSecond;
    std::optional<double> estimatedSecondsRemaining;

    friend bool operator==(const ArchiveProgress&, const ArchiveProgress&) = default;
};

} // namespace vondle
