#pragma once

#include "engine/EngineError.h"
#include "engine/EngineMessages.h"
#include "engine/files/UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>

// What every part that starts a child needs: one way to give up, and close-on-exec pipes.
namespace vondle::LaunchSupport {

// Whatever keeps a child from starting (no confinement, no pipe, no executable) is the same
// failure for the user.
[[noreturn]] inline void refuseToStart() {
    throw EngineError::failed(EngineMessages::cannotStartCompressor());
}

struct Pipe {
    UniqueFd readEnd;
    UniqueFd writeEnd;
};

inline Pipe makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        refuseToStart();
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

} // namespace vondle::LaunchSupport
