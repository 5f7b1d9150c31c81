#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace vondle {

class CompressorSession;

// The bytes available on the volume holding a location; DiskSpace::availableCapacity outside
// tests.
using CapacityProbe = std::function<qint64(const QString&)>;

// Watches the free space of one volume while the compressor unpacks, and kills the engine's
// running child as soon as the volume is found below its floor: an archive whose contents were
// never declared must not fill the disk. The floor is the space reserve, or what was free when
// the watch began if that was less, so a run that writes what it was granted is never stopped.
// Polls come every few milliseconds, and more often the sooner the current rate of writing would
// reach the floor, so that a fast writer cannot run far below it between two readings.
class UnpackWatchdog {
public:
    UnpackWatchdog(const CompressorSession& session, QString volume, CapacityProbe probe);
    ~UnpackWatchdog();
    UnpackWatchdog(const UnpackWatchdog&) = delete;
    UnpackWatchdog& operator=(const UnpackWatchdog&) = delete;

    bool tripped() const { return m_tripped.load(); }

private:
    struct Reading {
        qint64 available;
        std::chrono::steady_clock::time_point at;
    };

    void watch(std::stop_token stop);
    std::optional<qint64> available() const;
    // Checks one reading against the floor and returns how long to wait for the next.
    std::chrono::microseconds judge(const Reading& reading);

    const CompressorSession& m_session;
    const QString m_volume;
    const CapacityProbe m_probe;
    std::optional<Reading> m_last;
    qint64 m_floor = 0;
    std::atomic<bool> m_tripped{false};
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::jthread m_thread; // last: it starts once everything above exists
};

} // namespace vondle
