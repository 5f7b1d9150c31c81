#include "UnpackWatchdog.h"

#include "ArchiveEngine.h"
#include "DiskSpace.h"

#include <chrono>
#include <csignal>

namespace vondle {

namespace {

constexpr auto pollInterval = std::chrono::milliseconds(10);
constexpr auto killDelay = std::chrono::milliseconds(500);

} // namespace

UnpackWatchdog::UnpackWatchdog(const ArchiveEngine& engine, QString volume, CapacityProbe probe)
    : m_engine(engine)
    , m_volume(std::move(volume))
    , m_probe(std::move(probe))
    , m_thread([this](std::stop_token stop) { watch(std::move(stop)); }) {}

UnpackWatchdog::~UnpackWatchdog() {
    m_thread.request_stop();
    m_wake.notify_all();
}

bool UnpackWatchdog::volumeNearlyFull(qint64& lastAvailable) const {
    qint64 available;
    try {
        available = m_probe(m_volume);
    } catch (...) {
        // A volume that cannot be examined for a moment is not a reason to stop the run; the
        // next poll tries again.
        return false;
    }
    const qint64 step = lastAvailable >= 0 ? std::max<qint64>(0, lastAvailable - available) : 0;
    lastAvailable = available;
    return available - step < DiskSpace::reserveBytes;
}

void UnpackWatchdog::watch(std::stop_token stop) {
    qint64 lastAvailable = -1;
    std::chrono::steady_clock::time_point trippedAt;
    while (!stop.stop_requested()) {
        if (!m_tripped.load() && volumeNearlyFull(lastAvailable)) {
            m_tripped.store(true);
            trippedAt = std::chrono::steady_clock::now();
        }
        if (m_tripped.load()) {
            // Repeated on every poll, so a child that starts after the trip is ended too.
            const bool stubborn = std::chrono::steady_clock::now() - trippedAt >= killDelay;
            m_engine.signalRunningChild(stubborn ? SIGKILL : SIGTERM);
        }
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, stop, pollInterval, [] { return false; });
    }
}

} // namespace vondle
