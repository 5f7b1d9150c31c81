#include "engine/unpack/UnpackWatchdog.h"

#include "engine/files/DiskSpace.h"
#include "engine/runner/CompressorSession.h"

#include <algorithm>
#include <cmath>
#include <csignal>

namespace vondle {

namespace {

using std::chrono::microseconds;

constexpr microseconds longestPoll{10'000};
constexpr microseconds shortestPoll{500};
// The next reading comes after at most this share of the time the volume needs, at its current
// rate, to reach the floor: a writer that speeds up fourfold still meets a reading first.
constexpr double pollShare = 0.25;

// How long to wait before the next reading, with `headroom` bytes left above the floor and the
// volume filling at `bytesPerSecond`.
microseconds nextPoll(qint64 headroom, double bytesPerSecond) {
    if (!(bytesPerSecond > 0) || !std::isfinite(bytesPerSecond))
        return longestPoll;
    const double secondsLeft = static_cast<double>(std::max<qint64>(0, headroom)) / bytesPerSecond;
    const double wait = secondsLeft * pollShare * 1e6;
    if (wait >= static_cast<double>(longestPoll.count()))
        return longestPoll;
    return std::max(shortestPoll, microseconds(std::llround(wait)));
}

} // namespace

UnpackWatchdog::UnpackWatchdog(const CompressorSession& session, QString volume,
                               CapacityProbe probe)
    : m_session(session)
    , m_volume(std::move(volume))
    , m_probe(std::move(probe))
    , m_thread([this](std::stop_token stop) { watch(std::move(stop)); }) {}

UnpackWatchdog::~UnpackWatchdog() {
    m_thread.request_stop();
    m_wake.notify_all();
}

std::optional<qint64> UnpackWatchdog::available() const {
    try {
        return m_probe(m_volume);
    } catch (...) {
        // A volume that cannot be examined for a moment is not a reason to stop the run; the
        // next poll tries again.
        return std::nullopt;
    }
}

microseconds UnpackWatchdog::judge(const Reading& reading) {
    // What the volume lacked before the run began was not taken by it; the run may only not
    // take more.
    if (!m_last)
        m_floor = std::min(DiskSpace::reserveBytes, reading.available);
    // Only a reading below the floor stops the run. Guessing from the rate that the next reading
    // would be below it stopped runs that fit: they finish before the guess comes true.
    if (reading.available < m_floor) {
        m_tripped.store(true);
        return longestPoll;
    }
    double rate = 0;
    if (m_last) {
        const double seconds = std::chrono::duration<double>(reading.at - m_last->at).count();
        if (seconds > 0)
            rate = static_cast<double>(m_last->available - reading.available) / seconds;
    }
    m_last = reading;
    return nextPoll(reading.available - m_floor, rate);
}

void UnpackWatchdog::watch(std::stop_token stop) {
    while (!stop.stop_requested()) {
        microseconds delay = longestPoll;
        if (!m_tripped.load()) {
            if (const std::optional<qint64> bytes = available())
                delay = judge({*bytes, std::chrono::steady_clock::now()});
        }
        if (m_tripped.load()) {
            // Killed outright: after SIGTERM the compressor goes on writing for tens of
            // milliseconds, as much as the whole reserve on a fast volume, and nothing it would
            // finish is kept. Repeated on every poll, so a child that starts after the trip is
            // ended too.
            m_session.signalRunningChild(SIGKILL);
        }
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, stop, delay, [] { return false; });
    }
}

} // namespace vondle
