#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

namespace vondle {

// Posts closures to the thread of one QObject for as long as that object lives. Workers may hold
// copies after the object is gone; their posts are then dropped instead of reaching freed memory.
class UiPoster {
public:
    explicit UiPoster(QObject* target);
    // Call from the target's destructor: no post reaches it afterwards.
    void detach();

    // Safe from any thread; returns false when the target is gone.
    bool post(std::function<void()> work) const;

private:
    struct Shared {
        std::mutex mutex;
        QObject* target = nullptr;
    };
    std::shared_ptr<Shared> m_shared;
};

} // namespace vondle
