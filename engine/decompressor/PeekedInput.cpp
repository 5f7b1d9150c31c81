#include "engine/decompressor/PeekedInput.h"

#include "engine/decompressor/DecompressorStatus.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace vondle {

namespace {

constexpr std::size_t relayChunk = 1 << 16;

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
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

// Copies the input to the pipe until the input ends or the decoder stops reading. SIGPIPE is
// held back in this thread alone: a decoder that gave up early must end the program with its own
// status, not with a signal from its input's relay.
void relay(int input, UniqueFd to) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    std::vector<std::uint8_t> buffer(relayChunk);
    for (;;) {
        const ssize_t got = ::read(input, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            std::fprintf(stderr, "vondle-decompress: cannot read the input errno=%d\n", errno);
            std::_Exit(DecompressorStatus::readFailed);
        }
        if (got == 0 || !writeAll(to.get(), buffer.data(), static_cast<std::size_t>(got)))
            return;
    }
}

// Fills the buffer as far as the input goes: from offset `at` without moving the input, or by
// reading on when `at` is negative. Shrinks it to what was there.
bool fill(int fd, std::vector<std::uint8_t>& buffer, off_t at) {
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

} // namespace

PeekedInput::PeekedInput(int input)
    : m_input(input) {}

bool PeekedInput::peek(std::size_t count) {
    m_head.resize(count);
    const off_t at = ::lseek(m_input, 0, SEEK_CUR);
    if (!fill(m_input, m_head, at))
        return false;
    return at >= 0 || relayTheRest();
}

// The head fits in the pipe's buffer, so it is written before the thread starts.
bool PeekedInput::relayTheRest() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    m_relayed.reset(ends[0]);
    UniqueFd writeEnd(ends[1]);
    if (!writeAll(writeEnd.get(), m_head.data(), m_head.size()))
        return false;
    try {
        // Detached: it may be waiting on an input that never ends when the decoder has finished.
        std::thread(relay, m_input, std::move(writeEnd)).detach();
    } catch (const std::system_error& error) {
        errno = error.code().value();
        return false;
    }
    return true;
}

} // namespace vondle
