#pragma once

#include "engine/NameCollision.h"
#include "engine/runner/CompressorCommand.h"
#include "engine/runner/CompressorRunner.h"
#include "engine/runner/EngineState.h"
#include "records/ArchiveEntry.h"
#include "records/ArchiveOptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <stop_token>

namespace vondle {

// The one object through which the program touches archives. Every operation runs the bundled
// compressor as a confined child, one at a time; a newer operation makes every older one fail
// as cancelled. Operations block the calling thread and are meant to run on a job's worker;
// `cancel` may be called from any thread.
class ArchiveEngine {
public:
    explicit ArchiveEngine(QString executableURL);
    ArchiveEngine(const ArchiveEngine&) = delete;
    ArchiveEngine& operator=(const ArchiveEngine&) = delete;

    const QString& executableURL() const { return m_executableURL; }

    // Starts a new operation: a fresh number, the cancel flag cleared. `stop` is the calling
    // job's own cancellation.
    OperationToken beginOperation(std::stop_token stop = {});
    // Throws JobCancelled when the job was cancelled, EngineError cancelled when the engine was
    // cancelled or a newer operation began.
    void checkOperation(const OperationToken& operation) const;
    CancellationPoll cancellationPoll(const OperationToken& operation) const;

    // runSync, with the job's cancellation turned into `cancel` while it waits (at once when the
    // job is already cancelled).
    QByteArray run(const CompressorCommand& command, const OperationToken& operation) const;
    QByteArray runSync(const CompressorCommand& command, const OperationToken& operation) const;

    void cancel() const;
    // Sends a signal to the running child, if any, without marking the engine cancelled: for a
    // watchdog that ends a run for a reason of its own and reports that reason itself.
    void signalRunningChild(int signalNumber) const;

    // Packs the inputs into a new archive at `destination`, or under the next free name when
    // `collision` allows; returns what it published. See CompressionPipeline.
    QStringList compress(const QStringList& inputs, const QString& destination,
                         const ArchiveOptions& options, const ProgressCallback& progress,
                         std::stop_token stop = {},
                         NameCollision collision = NameCollision::Refuse);

    // The archive's members, through every listing rule; see ArchiveListing.
    QList<ArchiveEntry> list(const QString& archive, const QString& password,
                             std::stop_token stop = {});
    // Unpacks the archive into the new folder `destination`, or under the next free name when
    // `collision` allows, and returns the folder; see ArchiveExtraction.
    QString extract(const QString& archive, const QString& destination, const QString& password,
                    const ProgressCallback& progress, std::stop_token stop = {},
                    NameCollision collision = NameCollision::Refuse);
    // Succeeds when the compressor accepts the archive; see ArchiveExtraction.
    void test(const QString& archive, const QString& password, std::stop_token stop = {});

    // The compressor's own version line ("7-Zip (z) 26.03 (x64) : …").
    QString compressorVersion(std::stop_token stop = {});

private:
    const QString m_executableURL;
    const std::shared_ptr<EngineState> m_state;
    const CompressorRunner m_runner;
};

} // namespace vondle
