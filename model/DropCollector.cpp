/*
 * Counts down the expected answers under a mutex, keeps only the paths that arrived, and calls the
 * completion once with them when the count reaches zero.
 */
#include "DropCollector.h"

namespace vondle {

DropCollector::DropCollector(int expected, std::function<void(QStringList)> completion)
    : m_remaining(expected)
    , m_completion(std::move(completion)) {}

void DropCollector::receive(const std::optional<QString>& path) {
    QStringList complete;
    {
        std::lock_guard guard(m_lock);
        if (path)
            m_urls << *path;
        if (--m_remaining != 0)
            return;
        complete = m_urls;
    }
    m_completion(complete);
}

} // namespace vondle
