#pragma once

#include "engine/files/UniqueFd.h"

#include <atomic>
#include <functional>
#include <thread>

namespace vondle {

// Turns SIGINT, SIGTERM and SIGHUP into a call on a thread of its own, so that the handler may
// take locks (it cancels the engine). blockSignals() must run before any other thread starts.
class InterruptWatcher {
public:
    static void blockSignals();

    explicit InterruptWatcher(std::function<void()> onInterrupt);
    ~InterruptWatcher();
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

    bool interrupted() const { return m_interrupted.load(); }

private:
    void watch();

    std::function<void()> m_onInterrupt;
    UniqueFd m_signals;
    UniqueFd m_stop;
    std::atomic<bool> m_interrupted{false};
    std::thread m_thread;
};

} // namespace vondle
