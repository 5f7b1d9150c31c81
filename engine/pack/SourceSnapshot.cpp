/*
 * Records the path and signature of each item a walk visits and compares two such records. `add`
 * appends a path's bytes to the last segment's buffer and keeps only an offset, a length and a
 * signature per entry; `append` moves whole segments from another snapshot. Equality first walks
 * both snapshots in step with a `Cursor`, which hides the segment boundaries. Only when the walks
 * disagree does it fall back to comparing sorted copies of both.
 */
#include "engine/pack/SourceSnapshot.h"

#include <QFile>

#include <algorithm>
#include <tuple>

namespace vondle {

// Steps through a snapshot's entries in order, across its segments.
class SourceSnapshot::Cursor {
public:
    // The cursor holds a reference to the snapshot's segments, so the snapshot must outlive it and
    // stay unchanged while it is used.
    explicit Cursor(const SourceSnapshot& snapshot)
        : m_segments(snapshot.m_segments) {
        skipEmpty();
    }

    // Precondition: the cursor has not passed the last entry; `operator==` calls this at most
    // `size()` times on each side.
    Item item() const {
        const Segment& segment = m_segments[m_segment];
        const Entry& entry = segment.entries.at(m_entry);
        return {segment.pathOf(entry), &entry.signature};
    }

    void next() {
        ++m_entry;
        skipEmpty();
    }

private:
    // Leaves the cursor on the first segment that still has an entry at `m_entry`, or past the
    // end. For segments holding 0 and then 2 entries, the constructor lands on segment 1, entry 0.
    void skipEmpty() {
        while (m_segment < m_segments.size() && m_entry == m_segments[m_segment].entries.size()) {
            ++m_segment;
            m_entry = 0;
        }
    }

    const std::vector<Segment>& m_segments;
    std::size_t m_segment = 0;
    qsizetype m_entry = 0;
};

// A snapshot with no segments gets one here, so `add` always has a segment to write into.
void SourceSnapshot::add(QByteArrayView localPath, const struct stat& status) {
    if (m_segments.empty())
        m_segments.emplace_back();
    Segment& segment = m_segments.back();
    // The offset is the buffer's length before the path is added, so it marks where the new path
    // starts. After "a/b" (3 bytes), adding "a/cd" gives offset 3, length 4.
    segment.entries.append({segment.paths.size(), localPath.size(), FileSignature::of(status)});
    segment.paths.append(localPath);
}

// Offsets are relative to each segment's own buffer, so moving a segment whole keeps its entries
// valid. Empty segments are dropped and `other` is left with none.
void SourceSnapshot::append(SourceSnapshot&& other) {
    for (Segment& segment : other.m_segments) {
        if (!segment.entries.isEmpty())
            m_segments.push_back(std::move(segment));
    }
    other.m_segments.clear();
}

qsizetype SourceSnapshot::size() const {
    qsizetype total = 0;
    for (const Segment& segment : m_segments)
        total += segment.entries.size();
    return total;
}

QStringList SourceSnapshot::paths() const {
    QStringList paths;
    paths.reserve(size());
    for (const Segment& segment : m_segments) {
        for (const Entry& entry : segment.entries)
            paths << QFile::decodeName(segment.pathOf(entry).toByteArray());
    }
    return paths;
}

// Each item points into this snapshot's buffers. Sorting by path bytes and then by every signature
// field puts equal items in the same place in both lists, so the vector comparison decides
// equality regardless of order.
std::vector<SourceSnapshot::Item> SourceSnapshot::sortedItems() const {
    std::vector<Item> items;
    items.reserve(static_cast<std::size_t>(size()));
    for (const Segment& segment : m_segments) {
        for (const Entry& entry : segment.entries)
            items.push_back({segment.pathOf(entry), &entry.signature});
    }
    const auto key = [](const Item& item) {
        const FileSignature& s = *item.signature;
        return std::make_tuple(item.path, s.device, s.inode, s.size, s.modifiedSeconds,
                               s.modifiedNanoseconds);
    };
    std::sort(items.begin(), items.end(),
              [&key](const Item& a, const Item& b) { return key(a) < key(b); });
    return items;
}

bool operator==(const SourceSnapshot& a, const SourceSnapshot& b) {
    const qsizetype count = a.size();
    if (count != b.size())
        return false;
    // Two walks of an unchanged tree meet its items in the same order, so this is the usual answer.
    SourceSnapshot::Cursor own(a);
    SourceSnapshot::Cursor theirs(b);
    qsizetype same = 0;
    // `same` counts the matching prefix; the loop stops at the first item that differs.
    while (same < count && own.item() == theirs.item()) {
        own.next();
        theirs.next();
        ++same;
    }
    if (same == count)
        return true;
    // The fallback sorts every item, the matched prefix included, so the same items walked in
    // another order still compare equal.
    return a.sortedItems() == b.sortedItems();
}

} // namespace vondle
