#pragma once

#include "FileSignature.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <sys/stat.h>
#include <vector>

namespace vondle {

// The path and signature of every item a walk visited, kept as the walk met them. The paths share
// one buffer, so a snapshot of a large tree costs two allocations that grow, not one per item.
// Two snapshots are equal when they hold the same paths with the same signatures, in any order.
class SourceSnapshot {
public:
    void add(QByteArrayView localPath, const struct stat& status);
    // Adds every entry of another snapshot after this one's own.
    void append(const SourceSnapshot& other);

    qsizetype size() const { return static_cast<qsizetype>(m_entries.size()); }
    QStringList paths() const;

    friend bool operator==(const SourceSnapshot& a, const SourceSnapshot& b);

private:
    struct Entry {
        qsizetype offset;
        qsizetype length;
        FileSignature signature;
    };

    QByteArrayView pathOf(const Entry& entry) const;
    bool sameEntry(const Entry& own, const SourceSnapshot& other, const Entry& theirs) const;
    std::vector<const Entry*> sortedEntries() const;

    QByteArray m_paths;
    std::vector<Entry> m_entries;
};

} // namespace vondle
