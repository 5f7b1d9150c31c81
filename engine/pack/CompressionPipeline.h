#pragma once

#include "engine/NameCollision.h"
#include "engine/runner/ProgressReporter.h"
#include "records/ArchiveOptions.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace vondle {

class ArchiveEngine;

// Packs files and folders into one new archive. The compressor writes only into a staging folder
// beside the destination; the sources are snapshotted before and after, and the result is moved
// into place only when they did not change, by a move that never replaces anything. The staging
// folder is removed on every path.
class CompressionPipeline {
public:
    explicit CompressionPipeline(ArchiveEngine& engine);

    // Returns the published files: the destination, or the sorted volumes of a split archive;
    // with Renumber, under the next free name when the destination is or becomes taken.
    QStringList compress(const QStringList& inputs, const QString& destination,
                         const ArchiveOptions& options, const ProgressCallback& progress,
                         std::stop_token stop = {},
                         NameCollision collision = NameCollision::Refuse);

    // "-p" (the password itself goes to the compressor's standard input) with the format's
    // encryption switches; nothing without a password.
    static QStringList passwordArguments(const QString& password,
                                         std::optional<ArchiveFormat> format);
    static QStringList volumeArguments(qint64 volumeMB);
    // The packing command: the common head, the format's switches, `archive` (the TAR payload
    // for TAR.GZ), "--" and the names.
    static QStringList packingArguments(const ArchiveOptions& options, const QString& archive,
                                        const QStringList& names);
    // The second TAR.GZ step: the TAR payload compressed with GZIP at the default level.
    static QStringList gzipArguments(const QString& archive, const QString& payload);

    // Refuses options the engine cannot honour, with the message for the first problem.
    static void validate(const QStringList& inputs, const ArchiveOptions& options);

private:
    ArchiveEngine& m_engine;
};

} // namespace vondle
