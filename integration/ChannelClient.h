#pragma once

#include "ChannelAnswer.h"
#include "ChannelLocation.h"
#include "ChannelRequest.h"

#include <QByteArrayView>
#include <QDeadlineTimer>

#include <optional>

namespace vondle {

// The sending side of the channel: a later `vondle …` hands its request to the running instance
// and waits for the answer. Plain blocking socket calls bounded by a deadline, so it needs no
// application object or event loop and costs a launch that only forwards as little as possible.
class ChannelClient {
public:
    ChannelClient() = delete;

    enum class Outcome {
        Answered,    // the answer is in `answer`
        Unreachable, // nobody accepted the connection (no socket, a stale one, a full queue)
        Dropped,     // the connection closed before a well-formed answer came
        TimedOut,    // the deadline passed first
    };
    struct Attempt {
        Outcome outcome = Outcome::Unreachable;
        ChannelAnswer answer;
    };

    // Hands `request` to the instance serving `location`, connecting again while it is still
    // starting. Nothing when the request is over the channel's bounds or no answer came within
    // `timeoutMs`.
    static std::optional<ChannelAnswer> send(const ChannelLocation& location,
                                             const ChannelRequest& request, int timeoutMs);
    // One connection: writes `frame` (a framed request) and reads the answer.
    static Attempt attempt(const ChannelLocation& location, QByteArrayView frame,
                           const QDeadlineTimer& deadline);
    // Waits between two attempts, at most until `deadline`.
    static void pauseBeforeRetry(const QDeadlineTimer& deadline);
};

} // namespace vondle
