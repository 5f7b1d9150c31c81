#pragma once

#include "records/ArchiveProgress.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace vondle {

using ProgressCallback = std::function<void(const ArchiveProgress&)>;
// A monotonic clock reading in nanoseconds; wall-clock changes do not move it.
using MonotonicClock = std::function<quint64()>;

quint64 monotonicNanoseconds();

// Hands a snapshot to a callback that may be empty.
inline void notify(const ProgressCallback& progress, const ArchiveProgress& snapshot) {
    if (progress)
        progress(snapshot);
}

// Turns the compressor's "-bsp1" output (percentage lines redrawn with backspaces) into progress
// snapshots: at most one per quarter second, only ever forward, never 100%. Not thread-safe; the
// runner feeds it one chunk at a time, as the output arrives.
class ProgressReporter {
public:
    ProgressReporter(QString phase, std::optional<qint64> totalBytes, ProgressCallback callback,
                     MonotonicClock clock = monotonicNanoseconds);

    void consume(QByteArrayView chunk);
    // The byte total of the snapshots from now on, for a run that learns it while it goes.
    void setTotalBytes(qint64 total) { m_totalBytes = total; }

private:
    void parse();

    const QString m_phase;
    std::optional<qint64> m_totalBytes;
    const ProgressCallback m_callback;
    const MonotonicClock m_clock;
    std::string m_line; // Latin-1: one character per byte
    double m_lastFraction = -1.0;
    quint64 m_lastTime = 0;
    const quint64 m_started;
};

} // namespace vondle
