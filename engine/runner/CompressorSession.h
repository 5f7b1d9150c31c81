#pragma once

#include "engine/runner/CompressorCommand.h"
#include "engine/runner/CompressorPair.h"
#include "engine/runner/CompressorPipeline.h"
#include "engine/runner/CompressorRunner.h"
#include "engine/runner/EngineState.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <stop_token>

namespace vondle {

// The engine's runs of the compressor, one at a time: every operation gets a fresh number, a
// newer one makes every older one fail as cancelled, and `cancel` ends the running child from any
// thread. Whatever runs the compressor for an operation is handed the session; ArchiveEngine owns
// it and is the only way in from above.
class CompressorSession {
public:
    explicit CompressorSession(QString executable);
    CompressorSession(const CompressorSession&) = delete;
    CompressorSession& operator=(const CompressorSession&) = delete;

    // Starts a new operation: a fresh number, the cancel flag cleared. `stop` is the calling
    // job's own cancellation.
    OperationToken begin(std::stop_token stop = {});
    // Throws JobCancelled when the job was cancelled, EngineError cancelled when the engine was
    // cancelled or a newer operation began.
    void check(const OperationToken& operation) const;
    CancellationPoll cancellationPoll(const OperationToken& operation) const;

    // runSync, with the job's cancellation turned into `cancel` while it waits (at once when the
    // job is already cancelled).
    QByteArray run(const CompressorCommand& command, const OperationToken& operation) const;
    QByteArray runSync(const CompressorCommand& command, const OperationToken& operation) const;
    // The commands joined by pipes, as CompressorPipeline runs them, with the job's cancellation
    // turned into `cancel`; returns the sinks' outputs.
    QList<QByteArray> runPiped(const CompressorCommand& source,
                               const QList<CompressorCommand>& sinks,
                               const OperationToken& operation,
                               const CompressorPipeline::SinkJudge& judge = {}) const;
    // A reader and a writer side by side, as CompressorPair runs them, with the job's
    // cancellation turned into `cancel`; returns the writer's output.
    QByteArray runBeside(const CompressorCommand& reader, const CompressorCommand& writer,
                         const OperationToken& operation,
                         const CompressorPair::Accept& accept) const;

    void cancel() const;
    // Sends a signal to the running child, if any, without marking the engine cancelled: for a
    // watchdog that ends a run for a reason of its own and reports that reason itself.
    void signalRunningChild(int signalNumber) const;

private:
    const std::shared_ptr<EngineState> m_state;
    const CompressorRunner m_runner;
    const CompressorPipeline m_pipeline;
    const CompressorPair m_pair;
};

} // namespace vondle
