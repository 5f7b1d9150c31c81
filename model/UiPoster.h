#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace vondle {

// Posts closures to the thread of one QObject for as long as that object lives. Workers may hold
// copies after the object is gone; their posts are then dropped instead of reaching freed memory.
// It also counts the workers that will post back, so that the object's owner can wait for them
// before it goes.
class UiPoster {
    struct Shared;

public:
    // Held by a worker thread for its whole run. Taken before the thread starts, so that a wait
    // for the workers never misses one that is about to begin.
    class WorkerTicket {
    public:
        explicit WorkerTicket(const UiPoster& poster);
        WorkerTicket(WorkerTicket&& other) noexcept = default;
        WorkerTicket(const WorkerTicket&) = delete;
        WorkerTicket& operator=(const WorkerTicket&) = delete;
        WorkerTicket& operator=(WorkerTicket&&) = delete;
        ~WorkerTicket();

    private:
        std::shared_ptr<Shared> m_shared;
    };

    explicit UiPoster(QObject* target);
    // Call from the target's destructor: no post reaches it afterwards.
    void detach();

    // Safe from any thread; false once detach() ran.
    bool attached() const;

    // Safe from any thread; returns false when the target is gone.
    bool post(std::function<void()> work) const;

    // Blocks until no ticket of this poster (or of a copy) is held, at most until `deadline`;
    // true when none is left.
    bool waitForWorkers(std::chrono::steady_clock::time_point deadline) const;

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace vondle
