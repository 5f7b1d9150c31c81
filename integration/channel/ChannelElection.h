#pragma once

#include "integration/channel/ChannelAnswer.h"
#include "integration/channel/ChannelClaim.h"
#include "integration/channel/ChannelLocation.h"
#include "records/FinderRequest.h"

#include <QString>

#include <optional>

namespace vondle {

// The start of every `vondle`: either this process becomes the one instance for the location,
// or it hands its request to the instance that is. Launches at the same moment end with exactly
// one of them serving and every other request answered by it; a socket left by an instance that
// died is taken over by the first launch after it.
struct ChannelElection {
    enum class Outcome {
        Serve,    // `claim` is this process's: it is the first instance; serve with it
        Answered, // the running instance answered; `answer` holds what it said
        TooLarge, // the request is over the channel's bounds and was not sent
        NoAnswer, // an instance holds the location but did not answer in time
        Failed,   // the location is free but this process cannot serve it; `error` says why
    };

    Outcome outcome = Outcome::NoAnswer;
    std::optional<ChannelClaim> claim;
    ChannelAnswer answer;
    QString error;

    // Takes the location, or else sends `request` to its holder, until one of them works or
    // `timeoutMs` pass. Needs no application object: a launch that forwards can skip making one.
    static ChannelElection run(const ChannelLocation& location, const FinderRequest& request,
                               int timeoutMs);
};

} // namespace vondle
