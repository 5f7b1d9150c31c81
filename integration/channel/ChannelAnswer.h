#pragma once

#include <QString>

namespace vondle {

// The running instance's reply to a request: taken, or refused with the sentence the caller
// shows to the user.
struct ChannelAnswer {
    bool taken = false;
    QString message;

    bool operator==(const ChannelAnswer&) const = default;
};

} // namespace vondle
