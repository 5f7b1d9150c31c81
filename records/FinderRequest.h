#pragma once

#include "FinderAction.h"

#include <QStringList>

namespace vondle {

// One queued request from the file manager: absolute paths in the order received.
struct FinderRequest {
    QStringList urls;
    FinderAction action = FinderAction::Compress;

    friend bool operator==(const FinderRequest&, const FinderRequest&) = default;
};

} // namespace vondle
