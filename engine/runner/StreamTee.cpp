/*
 * Drives the pipe copy as a small state machine. pump repeats step until something would block,
 * and m_waiting records whether the input or an output must become ready; addPollFds turns that
 * into one pollfd for the caller's poll loop. While a check is pending, the first headBytes are
 * read and judged before anything flows. After that, each round either tees fresh bytes into the
 * first output and then splices the same count into the second, tracked in m_owed, or splices
 * straight into the only output left. finish closes every descriptor.
 */
#include "engine/runner/StreamTee.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace vondle {

namespace {

constexpr std::size_t stepBytes = 1 << 20;
constexpr unsigned moveFlags = SPLICE_F_NONBLOCK | SPLICE_F_MOVE;

void makeNonBlocking(const UniqueFd& fd) {
    // Read-modify-write keeps the descriptor's other status flags; an empty descriptor is left
    // alone.
    if (fd)
        ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
}

bool hasInput(int fd) {
    pollfd probe{fd, POLLIN, 0};
    // A zero timeout makes this an immediate check of whether the input holds data right now.
    return ::poll(&probe, 1, 0) > 0;
}

} // namespace

StreamTee::StreamTee(UniqueFd input, UniqueFd first, UniqueFd second, HeadCheck check)
    : m_input(std::move(input))
    , m_outputs{std::move(first), std::move(second)}
    , m_check(std::move(check)) {
    makeNonBlocking(m_input);
    for (const UniqueFd& output : m_outputs)
        makeNonBlocking(output);
}

void StreamTee::pump() {
    if (m_finished)
        return;
    // Cleared here; a step that stops because it must wait sets it again.
    m_waiting = Wait::Nothing;
    while (step()) {
    }
}

void StreamTee::addPollFds(std::vector<pollfd>& fds) const {
    if (m_finished || m_waiting == Wait::Nothing)
        return;
    if (m_waiting == Wait::Input)
        fds.push_back({m_input.get(), POLLIN, 0});
    else
        fds.push_back({m_outputs[m_blockedOutput].get(), POLLOUT, 0});
}

bool StreamTee::step() {
    if (!m_outputs[0] && !m_outputs[1]) {
        finish();
        return false;
    }
    // While the check is still held, no byte may pass, so each step only reads the head.
    if (m_check)
        return readHead();
    return m_owed > 0 ? payOwed() : moveFresh();
}

bool StreamTee::readHead() {
    char buffer[headBytes];
    // Only what is still missing of headBytes is requested, so the head never grows beyond 512
    // bytes.
    const ssize_t got = ::read(m_input.get(), buffer, headBytes - std::size_t(m_head.size()));
    if (got < 0 && errno == EINTR)
        return true;
    if (got < 0 && errno == EAGAIN) {
        m_waiting = Wait::Input;
        return false;
    }
    if (got > 0)
        m_head.append(buffer, got);
    // A zero read, or any error other than EINTR and EAGAIN, ends the stream here; the shorter
    // head is still judged.
    const bool ended = got <= 0;
    if (!ended && std::size_t(m_head.size()) < headBytes)
        return true;
    return passHead(ended);
}

// Judges the head and hands it on: a few hundred bytes into pipes that are still empty, which
// take them whole at once.
bool StreamTee::passHead(bool ended) {
    // exchange empties m_check, so the check runs once and later steps take the data path.
    const HeadCheck check = std::exchange(m_check, {});
    if (!check(m_head)) {
        m_refused = true;
        finish();
        return false;
    }
    for (UniqueFd& output : m_outputs) {
        // A short write drops that output rather than giving its reader a partial start.
        if (output &&
            ::write(output.get(), m_head.constData(), std::size_t(m_head.size())) != m_head.size())
            output.reset();
    }
    if (ended) {
        finish();
        return false;
    }
    return true;
}

bool StreamTee::payOwed() {
    ssize_t moved;
    if (m_outputs[1]) {
        // At most m_owed bytes are moved: exactly the ones the first output already holds through
        // tee.
        moved = ::splice(m_input.get(), nullptr, m_outputs[1].get(), nullptr, m_owed, moveFlags);
    } else {
        // The second reader went away: the bytes it was owed are dropped from the input, or the
        // first would be given them twice.
        std::array<char, 64 * 1024> scratch;
        moved = ::read(m_input.get(), scratch.data(), std::min(m_owed, scratch.size()));
    }
    if (moved > 0) {
        // For example, after tee duplicated 4096 bytes, a splice of 1000 leaves 3096 owed, and the
        // next steps keep paying.
        m_owed -= static_cast<std::size_t>(moved);
        return true;
    }
    if (moved < 0 && errno == EAGAIN) {
        waitFor(1);
        return false;
    }
    if (moved < 0 && errno == EINTR)
        return true;
    // Any other result drops the second output.
    m_outputs[1].reset();
    return true;
}

bool StreamTee::moveFresh() {
    const bool both = m_outputs[0] && m_outputs[1];
    const std::size_t target = m_outputs[0] ? 0 : 1;
    // tee leaves the bytes in the input for the later splice to the second output; a lone output
    // takes them by splice, which consumes them.
    const ssize_t moved =
        both ? ::tee(m_input.get(), m_outputs[0].get(), stepBytes, SPLICE_F_NONBLOCK)
             : ::splice(m_input.get(), nullptr, m_outputs[target].get(), nullptr, stepBytes,
                        moveFlags);
    if (moved > 0) {
        // Nothing new is teed until these bytes reach the second output, which keeps both outputs
        // in step.
        if (both)
            m_owed = static_cast<std::size_t>(moved);
        return true;
    }
    // Zero means the input's writers are gone and it is empty, so the stream is over.
    if (moved == 0) {
        finish();
        return false;
    }
    if (errno == EAGAIN) {
        waitFor(target);
        return false;
    }
    if (errno == EINTR)
        return true;
    // EPIPE and anything else: that reader is gone.
    m_outputs[target].reset();
    return true;
}

void StreamTee::waitFor(std::size_t output) {
    // EAGAIN cannot tell an empty input from a full output, so the input is probed to decide which
    // to wait for.
    if (hasInput(m_input.get())) {
        m_waiting = Wait::Output;
        m_blockedOutput = output;
    } else {
        m_waiting = Wait::Input;
    }
}

void StreamTee::finish() {
    m_finished = true;
    m_waiting = Wait::Nothing;
    for (UniqueFd& output : m_outputs)
        output.reset();
    m_input.reset();
}

} // namespace vondle
