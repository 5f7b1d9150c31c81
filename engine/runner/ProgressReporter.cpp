/*
 * Turns the compressor's progress output into throttled, forward-only snapshots. consume strips
 * control bytes into a one-line buffer and honours backspaces. parse reads the line's leading
 * percentage and, when a total is known, derives completed bytes, a rate and the time remaining.
 * The line is judged at each line end and again at the end of every chunk.
 */
#include "engine/runner/ProgressReporter.h"

#include <chrono>

namespace vondle {

namespace {

constexpr quint64 throttleNanoseconds = 250'000'000;

bool isLatin1Space(unsigned char c) {
    // What "\s" matches among the characters a line can hold (bytes 32-255 read as Latin-1).
    return c == ' ' || c == 0x85 || c == 0xA0;
}

// Matches "^\s*(\d{1,3})%" and returns the number, or -1 when the line does not start that way.
int leadingPercentage(const std::string& line) {
    std::size_t i = 0;
    while (i < line.size() && isLatin1Space(static_cast<unsigned char>(line[i])))
        ++i;
    int value = 0;
    int digits = 0;
    // At most three digits are read: "1234%" stops after "123" and then fails, because the next
    // character is "4" rather than "%".
    while (i < line.size() && digits < 3 && line[i] >= '0' && line[i] <= '9') {
        value = value * 10 + (line[i] - '0');
        ++digits;
        ++i;
    }
    if (digits == 0 || i >= line.size() || line[i] != '%')
        return -1;
    return value;
}

} // namespace

quint64 monotonicNanoseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<quint64>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

ProgressReporter::ProgressReporter(QString phase, std::optional<qint64> totalBytes,
                                   ProgressCallback callback, MonotonicClock clock)
    : m_phase(std::move(phase))
    , m_totalBytes(totalBytes)
    , m_callback(std::move(callback))
    , m_clock(std::move(clock))
    , m_started(m_clock()) {}

void ProgressReporter::consume(QByteArrayView chunk) {
    // Nobody is told, so there is nothing to look for: a listing's megabytes pass untouched.
    if (!m_callback)
        return;
    for (char ch : chunk) {
        const auto byte = static_cast<unsigned char>(ch);
        // A backspace erases the last buffered character, so a percentage redrawn in place
        // replaces the old one in the buffer.
        if (byte == 8) {
            if (!m_line.empty())
                m_line.pop_back();
        } else if (byte == 10 || byte == 13) {
            parse();
            m_line.clear();
        } else if (byte >= 32) {
            m_line.push_back(ch);
        }
    }
    // The line is judged again at chunk end, because a redrawn line is often never ended by a
    // newline.
    parse();
}

void ProgressReporter::parse() {
    const int percent = leadingPercentage(m_line);
    // A percentage of 100 is dropped here, so snapshots always stay below completion.
    if (percent < 0 || percent >= 100)
        return;
    const double fraction = percent / 100.0;
    const quint64 now = m_clock();
    // Equal or lower percentages are dropped. m_lastFraction starts at -1, so the first 0% still
    // passes.
    if (fraction <= m_lastFraction)
        return;
    // An m_lastTime of 0 means nothing has been reported yet, so the first snapshot is never
    // throttled.
    if (m_lastTime != 0 && now - m_lastTime < throttleNanoseconds)
        return;

    const double elapsed = static_cast<double>(now - m_started) / 1'000'000'000.0;
    ArchiveProgress snapshot;
    snapshot.fraction = fraction;
    snapshot.phase = m_phase;
    snapshot.totalBytes = m_totalBytes;
    if (m_totalBytes) {
        const auto total = static_cast<double>(*m_totalBytes);
        const auto completed = static_cast<qint64>(fraction * total);
        snapshot.completedBytes = completed;
        // The rate waits for one second of running. For example, 40% of 1000 bytes after 2 s gives
        // 400 bytes, 200 bytes/s and (0.6 × 1000) / 200 = 3 s remaining.
        if (elapsed >= 1.0) {
            const double rate = static_cast<double>(completed) / elapsed;
            snapshot.bytesPerSecond = rate;
            if (fraction < 1.0 && rate > 0)
                snapshot.estimatedSecondsRemaining = (1.0 - fraction) * total / rate;
        }
    }
    if (m_callback)
        m_callback(snapshot);
    // These are updated only when a snapshot is actually sent, so a throttled percentage can still
    // go out later.
    m_lastFraction = fraction;
    m_lastTime = now;
}

} // namespace vondle
