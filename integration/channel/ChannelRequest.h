#pragma once

#include <QStringList>

namespace vondle {

// What a later `vondle …` asks the running instance to do. The items are sent as the caller
// gives them (the shell makes them absolute first); the running instance checks them itself.
struct ChannelRequest {
    enum class Kind { Open, Compress, Extract };

    Kind kind = Kind::Open;
    QStringList items;

    friend bool operator==(const ChannelRequest&, const ChannelRequest&) = default;
};

} // namespace vondle
