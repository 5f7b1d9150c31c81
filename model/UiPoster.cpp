/*
 * Implements the poster around one Shared block that every copy and every WorkerTicket point to,
 * with its mutex guarding both the target and the worker count. Tickets raise the count when made
 * and lower it when destroyed, waking waitForWorkers when it reaches zero. detach clears the
 * target, so later posts return false.
 */
#include "UiPoster.h"

#include <QMetaObject>

#include <condition_variable>
#include <mutex>

namespace vondle {

struct UiPoster::Shared {
    std::mutex mutex;
    std::condition_variable idle;
    QObject* target = nullptr;
    int workers = 0;
};

UiPoster::WorkerTicket::WorkerTicket(const UiPoster& poster)
    : m_shared(poster.m_shared) {
    std::lock_guard guard(m_shared->mutex);
    ++m_shared->workers;
}

UiPoster::WorkerTicket::~WorkerTicket() {
    if (!m_shared)
        return; // moved from
    std::lock_guard guard(m_shared->mutex);
    if (--m_shared->workers == 0)
        m_shared->idle.notify_all();
}

UiPoster::UiPoster(QObject* target)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->target = target;
}

void UiPoster::detach() {
    std::lock_guard guard(m_shared->mutex);
    m_shared->target = nullptr;
}

bool UiPoster::attached() const {
    std::lock_guard guard(m_shared->mutex);
    return m_shared->target != nullptr;
}

bool UiPoster::post(std::function<void()> work) const {
    std::lock_guard guard(m_shared->mutex);
    if (!m_shared->target)
        return false;
    // Queuing while the lock is held means detach, which takes the same lock, cannot clear the
    // target between the check and the queueing.
    QMetaObject::invokeMethod(m_shared->target, std::move(work), Qt::QueuedConnection);
    return true;
}

bool UiPoster::waitForWorkers(std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(m_shared->mutex);
    return m_shared->idle.wait_until(lock, deadline, [this] { return m_shared->workers == 0; });
}

} // namespace vondle
