#pragma once

#include "ChannelAnswer.h"
#include "ChannelRequest.h"

#include <functional>

namespace vondle {

// Decides a request that reached the running instance. Called on the thread that owns the
// channel (the user-interface thread), only for well-formed requests from this user, one at a
// time; it must answer at once (parking the work is fine, waiting for it is not).
using ChannelHandler = std::function<ChannelAnswer(const ChannelRequest&)>;

} // namespace vondle
