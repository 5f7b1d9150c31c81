#pragma once

#include <cstddef>
#include <string>

namespace vondle {

// The program's output on a descriptor. Small pieces gather until `capacity` bytes are waiting;
// a large one goes straight to the descriptor once the waiting ones are written, so that copied
// data is not copied twice.
class TarOutput {
public:
    TarOutput(int fd, std::size_t capacity);

    // False when writing failed; error() tells why.
    bool append(const void* data, std::size_t size);
    bool flush();
    int error() const { return m_error; }

private:
    bool writeAll(const char* data, std::size_t size);

    const int m_fd;
    const std::size_t m_capacity;
    std::string m_pending;
    int m_error = 0;
};

} // namespace vondle
