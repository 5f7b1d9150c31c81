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

    // A pipeline announcing what it does next, for a job of `total` bytes.
    static ArchiveProgress phaseNotice(const QString& phase, qint64 total) {
        return {std::nullopt, phase, std::nullopt, total, std::nullopt, std::nullopt};
    }
    // The last snapshot of a successful job.
    static ArchiveProgress completion(const QString& phase, qint64 total) {
        return {1.0, phase, total, total, std::nullopt, std::nullopt};
    }

    friend bool operator==(const ArchiveProgress&, const ArchiveProgress&) = default;
};

} // namespace vondle
