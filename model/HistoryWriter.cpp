/*
 * Serialises history saves with two mutexes: one for the file, and one for a generation counter
 * and a count of saves in flight. Each request bumps the generation, and a background save writes
 * only if its generation is still the newest once it holds the file.
 */
#include "HistoryWriter.h"

#include "HistoryStore.h"

#include <thread>

namespace vondle {

HistoryWriter::~HistoryWriter() {
    std::unique_lock lock(m_state);
    // Blocks until every detached save thread has finished using the object's members.
    m_idle.wait(lock, [this] { return m_inFlight == 0; });
}

void HistoryWriter::saveLater(const QString& path, const QList<JobResult>& results) {
    quint64 generation;
    {
        std::lock_guard lock(m_state);
        generation = ++m_generation;
        ++m_inFlight;
    }
    std::thread([this, path, results, generation] {
        {
            std::lock_guard writing(m_writing);
            bool newest;
            {
                std::lock_guard lock(m_state);
                newest = generation == m_generation;
            }
            // A newer list supersedes this one; writing it would only be overwritten.
            if (newest)
                HistoryStore::save(path, results);
        }
        std::lock_guard lock(m_state);
        --m_inFlight;
        m_idle.notify_all();
    }).detach();
}

std::optional<QString> HistoryWriter::saveNow(const QString& path,
                                              const QList<JobResult>& results) {
    {
        std::lock_guard lock(m_state);
        // Bumping the generation makes any background save that has not yet written skip its now
        // older list.
        ++m_generation;
    }
    std::lock_guard writing(m_writing);
    return HistoryStore::save(path, results);
}

} // namespace vondle
