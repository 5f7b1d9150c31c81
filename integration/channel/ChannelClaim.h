#pragma once

#include "engine/files/UniqueFd.h"
#include "integration/channel/ChannelLocation.h"

#include <optional>

namespace vondle {

// Proof that this process is the one instance serving a location: it holds the lock on the
// location's lock file and the socket listening there. Taking it needs no event loop, so a
// starting instance takes it before anything else, and requests that arrive while it is still
// starting wait in the socket's queue instead of being lost.
//
// The lock is an flock on a file that is never removed: the kernel releases it when its holder
// dies, however it dies, so whoever gets it next knows that a socket file found there is stale.
class ChannelClaim {
public:
    // Nothing when another process holds the lock (`error` left empty) or when the socket cannot
    // be made (`error` says why).
    static std::optional<ChannelClaim> take(const ChannelLocation& location,
                                            QString* error = nullptr);

    ChannelClaim(ChannelClaim&&) noexcept = default;
    ChannelClaim& operator=(ChannelClaim&&) = delete;
    ChannelClaim(const ChannelClaim&) = delete;
    ChannelClaim& operator=(const ChannelClaim&) = delete;
    // Removes the socket file before the lock goes, so the next holder never meets ours.
    ~ChannelClaim();

    const ChannelLocation& location() const { return m_location; }
    // Non-blocking, close-on-exec.
    int listeningDescriptor() const { return m_listener.get(); }

private:
    ChannelClaim(ChannelLocation location, UniqueFd lock, UniqueFd listener);

    ChannelLocation m_location;
    UniqueFd m_lock;
    UniqueFd m_listener;
};

} // namespace vondle
