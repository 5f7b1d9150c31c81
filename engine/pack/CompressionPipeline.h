#pragma once

#include "engine/NameCollision.h"
#include "engine/runner/ProgressReporter.h"
#include "records/ArchiveOptions.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace vondle {

class CompressorSession;

// Packs files and folders into one new archive. The compressor writes only into a staging folder
// beside the destination; the sources are snapshotted before and after, and the result is moved
// into place only when they did not change, by a move that never replaces anything. The staging
// folder is removed on every path.
class CompressionPipeline {
public:
    explicit CompressionPipeline(CompressorSession& session);

    // Returns the published files: the destination, or the sorted volumes of a split archive;
    // with Renumber, under the next free name when the destination is or becomes taken.
    QStringList compress(const QStringList& inputs, const QString& destination,
                         const ArchiveOptions& options, const ProgressCallback& progress,
                         std::stop_token stop = {},
                         NameCollision collision = NameCollision::Refuse);

    // Refuses options the engine cannot honour, with the message for the first problem.
    static void validate(const QStringList& inputs, const ArchiveOptions& options);

private:
    CompressorSession& m_session;
};

} // namespace vondle
