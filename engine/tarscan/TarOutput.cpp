/*
 * Gathers small pieces in m_pending until m_capacity is reached and writes through writeAll(),
 * which retries interrupted and partial writes until every byte is written.
 */
#include "engine/tarscan/TarOutput.h"

#include <cerrno>
#include <unistd.h>

namespace vondle {

namespace {

// A piece this large costs more to copy into the buffer than the system call it would save.
constexpr std::size_t writtenAsItComes = 8 * 1024;

} // namespace

TarOutput::TarOutput(int fd, std::size_t capacity)
    : m_fd(fd)
    , m_capacity(capacity) {
    m_pending.reserve(capacity);
}

bool TarOutput::append(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    // The waiting bytes are written before a large piece so that the output keeps its order.
    if (size >= writtenAsItComes)
        return flush() && writeAll(bytes, size);
    m_pending.append(bytes, size);
    // Reaching capacity writes at once; with a capacity of 65536, a piece that brings the pending
    // bytes to exactly 65536 flushes them.
    return m_pending.size() < m_capacity || flush();
}

bool TarOutput::flush() {
    const bool written = writeAll(m_pending.data(), m_pending.size());
    // The pending bytes are dropped even when the write failed.
    m_pending.clear();
    return written;
}

bool TarOutput::writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that returns zero sets no errno, so EIO is reported for it.
            m_error = written < 0 ? errno : EIO;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace vondle
