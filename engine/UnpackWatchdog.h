#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace vondle {

class ArchiveEngine;

// The bytes available on the volume holding a location; DiskSpace::availableCapacity outside
// tests.
using CapacityProbe = std::function<qint64(const QString&)>;

// Watches the free space of one volume while the compressor unpacks, and ends the engine's
// running child before the volume drops below the space reserve: an archive whose contents were
// never declared must not fill the disk. It polls every few milliseconds and also trips when the
// next poll would find the volume below the reserve at the rate it is filling. Once tripped, the
// child gets SIGTERM, and SIGKILL half a second later if it is still there.
class UnpackWatchdog {
public:
    UnpackWatchdog(const ArchiveEngine& engine, QString volume, CapacityProbe probe);
    ~UnpackWatchdog();
    UnpackWatchdog(const UnpackWatchdog&) = delete;
    UnpackWatchdog& operator=(const UnpackWatchdog&) = delete;

    bool tripped() const { return m_tripped.load(); }

private:
    void watch(std::stop_token stop);
    bool volumeNearlyFull(qint64& lastAvailable) const;

    const ArchiveEngine& m_engine;
    const QString m_volume;
    const CapacityProbe m_probe;
    std::atomic<bool> m_tripped{false};
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::jthread m_thread; // last: it starts once everything above exists
};

} // namespace vondle
