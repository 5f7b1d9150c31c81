#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

// Whole reads and writes on a descriptor, for the engine's helper programs: no Qt, no
// exceptions, interruptions retried.
namespace vondle::FdIo {

// Writes all `size` bytes; false on an error.
inline bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Fills the buffer as far as the input goes: from offset `at` without moving the input, or by
// reading on when `at` is negative. Shrinks it to what was there; false on an error.
inline bool fill(int fd, std::vector<std::uint8_t>& buffer, off_t at = -1) {
    std::size_t have = 0;
    while (have < buffer.size()) {
        std::uint8_t* const into = buffer.data() + have;
        const std::size_t wanted = buffer.size() - have;
        const ssize_t got = at < 0 ? ::read(fd, into, wanted)
                                   : ::pread(fd, into, wanted, at + static_cast<off_t>(have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    buffer.resize(have);
    return true;
}

} // namespace vondle::FdIo
