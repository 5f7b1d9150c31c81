#pragma once

#include "WorkMode.h"

#include <QStringList>

#include <optional>

namespace vondle {

// A request to open, compress, extract or preview, from the command line or the file manager;
// the same
// record goes from the command line through the channel to the model's queue. Until it is
// admitted where it enters the serving program, its items are what the caller named: absolute
// paths or file:// URIs. Once admitted they are the existing local files named: absolute,
// cleaned, without repeats, in the order received; nothing downstream checks them again.
struct FinderRequest {
    // Preview: one archive, shown in extract mode with its contents open.
    enum class Kind { Open, Compress, Extract, Preview };

    Kind kind = Kind::Open;
    QStringList items;

    friend bool operator==(const FinderRequest&, const FinderRequest&) = default;
};

// The mode a compress, extract or preview request works in; an open request has none, its files
// choose.
inline std::optional<WorkMode> workModeOf(FinderRequest::Kind kind) {
    switch (kind) {
    case FinderRequest::Kind::Compress:
        return WorkMode::Compress;
    case FinderRequest::Kind::Extract:
    case FinderRequest::Kind::Preview:
        return WorkMode::Extract;
    case FinderRequest::Kind::Open:
        break;
    }
    return std::nullopt;
}

} // namespace vondle
