#pragma once

#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>

namespace vondle {

// Gathers the answers of one drop, which arrive one by one on arbitrary threads, and calls its
// completion once, after the last one, outside its lock.
class DropCollector {
public:
    DropCollector(int expected, std::function<void(QStringList)> completion);

    void receive(const std::optional<QString>& path);

private:
    std::mutex m_lock;
    int m_remaining;
    QStringList m_urls;
    const std::function<void(QStringList)> m_completion;
};

} // namespace vondle
