/*
 * Implements the per-item cancellation check: the job's own stop token is tested before the
 * engine's shared cancel flag, which is read under its lock.
 */
#include "engine/runner/EngineState.h"

#include "engine/EngineError.h"

namespace vondle {

void CancellationPoll::operator()() const {
    if (m_stop.stop_requested())
        throw JobCancelled();
    if (!m_state)
        return;
    std::lock_guard guard(m_state->lock);
    if (m_state->cancelled)
        throw EngineError::cancelled();
}

} // namespace vondle
