#pragma once

#include "engine/files/UniqueFd.h"

#include <QByteArray>
#include <QByteArrayView>

#include <poll.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace vondle {

// Copies one pipe into two, or moves it into one, without the data passing through this process:
// tee(2) duplicates what the input holds into the first output, splice(2) then moves the same
// bytes into the second (or, with one output, moves them into it). Only the stream's first
// bytes are read here, when a check of them is wanted; they reach the outputs only if it passes.
// All descriptors are pipes, set non-blocking here. An output whose reader went away is dropped
// and the other goes on; SIGPIPE must be blocked in the calling thread.
class StreamTee {
public:
    using HeadCheck = std::function<bool(QByteArrayView head)>;
    static constexpr std::size_t headBytes = 512;

    // `second` may be empty. `check`, when given, is shown the first `headBytes` of the stream
    // (fewer only when the stream is shorter).
    StreamTee(UniqueFd input, UniqueFd first, UniqueFd second, HeadCheck check = {});

    // Moves what it can without waiting. Once the input has ended (or no output is left) and
    // every output has been given all of it, the outputs are closed, so their readers see the end
    // of the stream.
    void pump();
    // What to wait for before the next pump: appended to `fds`.
    void addPollFds(std::vector<pollfd>& fds) const;
    // The check refused the stream's first bytes; the outputs got nothing.
    bool refused() const { return m_refused; }

private:
    enum class Wait { Nothing, Input, Output };

    // One step; false when it must wait (m_waiting says for what) or the stream is over.
    bool step();
    bool readHead();
    bool passHead(bool ended);
    bool payOwed();
    bool moveFresh();
    // After EAGAIN: waits for the input when it is empty, else for `output`, which is full.
    void waitFor(std::size_t output);
    void finish();

    UniqueFd m_input;
    UniqueFd m_outputs[2];
    // Bytes already duplicated into the first output that the second has not been given; they
    // are still in the input, and nothing new is duplicated until they are moved on.
    std::size_t m_owed = 0;
    std::size_t m_blockedOutput = 0;
    HeadCheck m_check;
    QByteArray m_head;
    bool m_refused = false;
    Wait m_waiting = Wait::Nothing;
    bool m_finished = false;
};

} // namespace vondle
