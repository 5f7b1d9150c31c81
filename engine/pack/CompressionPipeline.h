#pragma once

#include "engine/NameCollision.h"
#include "engine/files/StageFolder.h"
#include "engine/pack/SourceChecks.h"
#include "engine/runner/EngineState.h"
#include "engine/runner/ProgressReporter.h"
#include "records/ArchiveOptions.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace vondle {

class CompressorSession;
struct CompressorCommand;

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
    // One compression's request, its cancellation and its staging folder, which holds the
    // copies of cross-folder inputs ("contents") and what the compressor makes ("output").
    struct Job {
        const QStringList& inputs;
        const QString& destination;
        const ArchiveOptions& options;
        const ProgressCallback& progress;
        NameCollision collision;
        OperationToken operation;
        CancellationPoll poll;
        const StageFolder& stage;

        QString contents() const { return stage.filePath(QStringLiteral("contents")); }
        QString output() const { return stage.filePath(QStringLiteral("output")); }
    };
    // What the sources are: their size and snapshot, and whether they come from several folders.
    struct Survey {
        SourceChecks::SourceSurvey sources;
        QString firstParent;
        bool crossDirectory = false;
    };

    // Surveys the sources and demands the space the run needs.
    static Survey survey(const Job& job);
    // Copies cross-folder inputs into "contents", or checks the inputs where they are; returns
    // the names the compressor is given.
    static QStringList stageInputs(const Job& job, const Survey& survey);
    // Runs the compressor into "output"; for TAR.GZ, its TAR streams into the gzip compressor.
    void pack(const Job& job, const Survey& survey, const QStringList& names) const;
    // The TAR writer `tarWriter` and the gzip compressor joined by a pipe, the compressor writing
    // the new file `archivePath`; both are confined, end together and must both succeed.
    void deflateStream(const Job& job, const CompressorCommand& tarWriter,
                       const QString& archivePath) const;
    // Moves what was made into place once the sources are found unchanged.
    QStringList publish(const Job& job, const Survey& survey) const;

    CompressorSession& m_session;
};

} // namespace vondle
