#pragma once

#include "integration/channel/ChannelAnswer.h"
#include "integration/channel/ChannelLocation.h"
#include "records/FinderRequest.h"

#include <QByteArrayView>
#include <QDeadlineTimer>

#include <optional>

namespace vondle {

// The sending side of the channel: a later `vondle …` hands its request to the running instance
// and waits for the answer; an answer "taken" it confirms at once, and only a confirmed request
// is carried out. A caller that gives up (its deadline passed, or it was ended) closes its end
// unconfirmed, and the instance drops the request undone. Plain socket calls bounded by a
// deadline, so it needs no application object or event loop and costs a launch that only
// forwards as little as possible.
//
// Once a "taken" answer has been confirmed, SIGINT, SIGTERM and SIGHUP stay blocked in the
// calling thread: the request will be carried out, and the caller should say so and exit.
class ChannelClient {
public:
    ChannelClient() = delete;

    enum class Outcome {
        Answered,    // the answer is in `answer`; a "taken" one was confirmed
        Unreachable, // nobody accepted the connection (no socket, a stale one, a full queue)
        Dropped,     // closed before a well-formed answer came, or before "taken" was confirmed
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
                                             const FinderRequest& request, int timeoutMs);
    // One connection: writes `frame` (a framed request) and reads the answer.
    static Attempt attempt(const ChannelLocation& location, QByteArrayView frame,
                           const QDeadlineTimer& deadline);
    // Waits between two attempts, at most until `deadline`.
    static void pauseBeforeRetry(const QDeadlineTimer& deadline);
};

} // namespace vondle
