#include "engine/decompressor/PeekedInput.h"

#include "engine/decompressor/DecompressorStatus.h"
#include "engine/files/FdIo.h"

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
        if (got == 0 || !FdIo::writeAll(to.get(), buffer.data(), static_cast<std::size_t>(got)))
            return;
    }
}

} // namespace

PeekedInput::PeekedInput(int input)
    : m_input(input) {}

bool PeekedInput::peek(std::size_t count) {
    m_head.resize(count);
    const off_t at = ::lseek(m_input, 0, SEEK_CUR);
    if (!FdIo::fill(m_input, m_head, at))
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
    if (!FdIo::writeAll(writeEnd.get(), m_head.data(), m_head.size()))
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
