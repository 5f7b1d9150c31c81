#pragma once

#include "engine/pack/FileSignature.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>

#include <sys/stat.h>
#include <vector>

namespace vondle {

// The path and signature of every item a walk visited, kept as the walk met them. A snapshot is a
// few segments, one per part of a shared walk, each keeping its paths in one buffer: a snapshot of
// a large tree costs a few allocations that grow in place, not one per item, and joining the parts
// copies nothing. Two snapshots are equal when they hold the same paths with the same signatures,
// in any order and however they are split into segments.
class SourceSnapshot {
public:
    void add(QByteArrayView localPath, const struct stat& status);
    // Moves every entry of another snapshot after this one's own.
    void append(SourceSnapshot&& other);

    qsizetype size() const;
    QStringList paths() const;

    friend bool operator==(const SourceSnapshot& a, const SourceSnapshot& b);

private:
    struct Entry {
        qsizetype offset;
        qsizetype length;
        FileSignature signature;
    };
    struct Segment {
        QByteArray paths;
        QList<Entry> entries;

        QByteArrayView pathOf(const Entry& entry) const {
            return QByteArrayView(paths).sliced(entry.offset, entry.length);
        }
    };
    // One entry with the segment holding its path.
    struct Item {
        QByteArrayView path;
        const FileSignature* signature;

        bool operator==(const Item& other) const {
            return path == other.path && *signature == *other.signature;
        }
    };
    class Cursor;

    std::vector<Item> sortedItems() const;

    std::vector<Segment> m_segments;
};

} // namespace vondle
