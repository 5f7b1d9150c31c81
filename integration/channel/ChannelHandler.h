#pragma once

#include "integration/channel/ChannelAnswer.h"
#include "records/FinderRequest.h"

#include <functional>

namespace vondle {

// What the running instance does with a well-formed request from this user, in two steps, both
// on the thread that owns the channel (the user-interface thread), one request at a time.
//
// `decide` answers at once and changes nothing in the program: the caller may have given up by
// the time the answer reaches it. It may put the request into the form it is carried out in (its
// items checked and cleaned), and `carryOut` gets it as `decide` left it. `carryOut` runs only for
// a request decided "taken" whose caller then confirmed that it heard so, and so told its user; a
// caller that gave up first never has its request carried out. The user's word and the outcome
// agree either way.
struct ChannelHandler {
    std::function<ChannelAnswer(FinderRequest&)> decide;
    std::function<void(const FinderRequest&)> carryOut;
};

} // namespace vondle
