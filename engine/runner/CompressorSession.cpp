/*
 * Holds one EngineState and hands it to a runner, a pipeline and a pair, so all three share the
 * operation number, the cancel flag and the active child. `begin` numbers each operation; `check`
 * and the runs fail any token whose number has gone stale. Each run method ties the job's
 * stop_token to `cancel` for the length of the call.
 */
#include "engine/runner/CompressorSession.h"

#include "engine/EngineError.h"
#include "engine/runner/ChildProcess.h"

#include <mutex>

namespace vondle {

// Members start in declaration order, so `m_state` exists before the others receive it, and
// `executable` is copied twice before the pair takes it by move.
CompressorSession::CompressorSession(QString executable)
    : m_state(std::make_shared<EngineState>())
    , m_runner(executable, m_state)
    , m_pipeline(executable, m_state)
    , m_pair(std::move(executable), m_state) {}

OperationToken CompressorSession::begin(std::stop_token stop) {
    std::lock_guard guard(m_state->lock);
    ++m_state->operationID;
    // Clearing the flag keeps an earlier cancel from failing the new operation.
    m_state->cancelled = false;
    return {m_state->operationID, std::move(stop)};
}

void CompressorSession::check(const OperationToken& operation) const {
    // The job's own stop is checked first, so it wins over the engine's cancelled error.
    if (operation.stop.stop_requested())
        throw JobCancelled();
    bool stale;
    {
        std::lock_guard guard(m_state->lock);
        stale = m_state->isStale(operation.number);
    }
    if (stale)
        throw EngineError::cancelled();
}

CancellationPoll CompressorSession::cancellationPoll(const OperationToken& operation) const {
    return CancellationPoll(m_state, operation.stop);
}

QByteArray CompressorSession::run(const CompressorCommand& command,
                                  const OperationToken& operation) const {
    // Fires at once if stop is already requested, and is deregistered on return, so a later stop
    // cannot cancel the next operation.
    std::stop_callback onStop(operation.stop, [this] { cancel(); });
    return runSync(command, operation);
}

QByteArray CompressorSession::runSync(const CompressorCommand& command,
                                      const OperationToken& operation) const {
    return m_runner.runSync(command, operation);
}

QList<QByteArray> CompressorSession::runPiped(const CompressorCommand& source,
                                              const QList<CompressorCommand>& sinks,
                                              const OperationToken& operation,
                                              const CompressorPipeline::SinkJudge& judge) const {
    std::stop_callback onStop(operation.stop, [this] { cancel(); });
    return m_pipeline.runSync(source, sinks, operation, judge);
}

QByteArray CompressorSession::runBeside(const CompressorCommand& reader,
                                        const CompressorCommand& writer,
                                        const OperationToken& operation,
                                        const CompressorPair::Accept& accept) const {
    std::stop_callback onStop(operation.stop, [this] { cancel(); });
    return m_pair.runSync(reader, writer, operation, accept);
}

void CompressorSession::cancel() const {
    m_runner.cancel();
}

void CompressorSession::signalRunningChild(int signalNumber) const {
    // Leaves `cancelled` unset, so the runner judges the child by its exit status instead of
    // reporting a cancel.
    std::lock_guard guard(m_state->lock);
    if (m_state->active)
        m_state->active->signal(signalNumber);
}

} // namespace vondle
