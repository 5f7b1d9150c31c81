#pragma once

#include <QtGlobal>

#include <memory>
#include <mutex>
#include <stop_token>

namespace vondle {

class ChildProcess;

// The engine's shared state: the running child, the cancel flag and the newest operation number.
// `lock` is held only for short reads and writes and around the launch of a child. The state is
// shared so that a delayed kill can hold it weakly and find it gone.
struct EngineState {
    std::mutex lock;
    std::shared_ptr<ChildProcess> active;
    bool cancelled = false;
    qint64 operationID = 0;

    // Whether the operation numbered `operation` was cancelled or a newer one began; the caller
    // holds `lock`.
    bool isStale(qint64 operation) const { return cancelled || operationID != operation; }
    // The cancel flag, read under `lock`.
    bool isCancelled() {
        std::lock_guard guard(lock);
        return cancelled;
    }
};

// Identifies one public engine operation and the calling job's own cancellation.
struct OperationToken {
    qint64 number = 0;
    std::stop_token stop;
};

// The per-item check inside long walks and copies: the job's own cancellation first
// (JobCancelled), then the engine's cancel flag (EngineError cancelled). The operation number is
// not compared here.
class CancellationPoll {
public:
    CancellationPoll() = default;
    CancellationPoll(std::shared_ptr<EngineState> state, std::stop_token stop)
        : m_state(std::move(state))
        , m_stop(std::move(stop)) {}

    void operator()() const;

private:
    std::shared_ptr<EngineState> m_state;
    std::stop_token m_stop;
};

} // namespace vondle
