#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace vondle {

// One dragged item as the window received it. Loading may answer on any thread.
class DropItem {
public:
    virtual ~DropItem() = default;
    virtual bool offersFileURL() const = 0;
    // Answers the item's absolute path, or nothing when it has none or fails to load.
    virtual void loadFileURL(std::function<void(std::optional<QString>)> answer) const = 0;
};

} // namespace vondle
