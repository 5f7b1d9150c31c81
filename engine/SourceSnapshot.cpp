/*
 * Keeps each walked item's path in one shared byte buffer, with an offset and length per entry.
 * Two snapshots are compared first in walk order and, if that fails, after sorting both by path
 * and signature.
 */
#include "SourceSnapshot.h"

#include <QFile>

#include <algorithm>
#include <tuple>

namespace vondle {

void SourceSnapshot::add(QByteArrayView localPath, const struct stat& status) {
    // The offset is taken before the bytes are added: after the 3-byte path "a/b", a new path
    // "a/c" gets offset 3 and length 3.
    m_entries.push_back({m_paths.size(), localPath.size(), FileSignature::of(status)});
    m_paths.append(localPath);
}

void SourceSnapshot::append(const SourceSnapshot& other) {
    // The other snapshot's offsets count from the start of its own buffer, so they are shifted by
    // this buffer's length because its bytes land after this one's.
    const qsizetype shift = m_paths.size();
    m_paths.append(other.m_paths);
    m_entries.reserve(m_entries.size() + other.m_entries.size());
    for (Entry entry : other.m_entries) {
        entry.offset += shift;
        m_entries.push_back(entry);
    }
}

QStringList SourceSnapshot::paths() const {
    QStringList paths;
    paths.reserve(size());
    for (const Entry& entry : m_entries)
        paths << QFile::decodeName(pathOf(entry).toByteArray());
    return paths;
}

QByteArrayView SourceSnapshot::pathOf(const Entry& entry) const {
    // The returned view slices the shared buffer and stays valid only while m_paths is unchanged.
    return QByteArrayView(m_paths).sliced(entry.offset, entry.length);
}

bool SourceSnapshot::sameEntry(const Entry& own, const SourceSnapshot& other,
                               const Entry& theirs) const {
    return own.signature == theirs.signature && pathOf(own) == other.pathOf(theirs);
}

std::vector<const SourceSnapshot::Entry*> SourceSnapshot::sortedEntries() const {
    std::vector<const Entry*> sorted;
    sorted.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        sorted.push_back(&entry);
    // Sorts by path bytes first, then by every signature field, so two snapshots holding the same
    // entries sort into the same order whatever order their walks produced.
    const auto key = [this](const Entry* entry) {
        const FileSignature& s = entry->signature;
        return std::make_tuple(pathOf(*entry), s.device, s.inode, s.size, s.modifiedSeconds,
                               s.modifiedNanoseconds);
    };
    std::sort(sorted.begin(), sorted.end(),
              [&key](const Entry* a, const Entry* b) { return key(a) < key(b); });
    return sorted;
}

bool operator==(const SourceSnapshot& a, const SourceSnapshot& b) {
    // Different counts can never match, and the equal sizes also let std::equal read b's entries
    // without running past them.
    if (a.m_entries.size() != b.m_entries.size())
        return false;
    // Two walks of an unchanged tree meet its items in the same order, so this is the usual answer.
    if (std::equal(
            a.m_entries.begin(), a.m_entries.end(), b.m_entries.begin(),
            [&](const auto& own, const auto& theirs) { return a.sameEntry(own, b, theirs); }))
        return true;
    // Only pointers are sorted, so the entries themselves are neither copied nor moved.
    const auto ownSorted = a.sortedEntries();
    const auto theirSorted = b.sortedEntries();
    return std::equal(
        ownSorted.begin(), ownSorted.end(), theirSorted.begin(),
        [&](const auto* own, const auto* theirs) { return a.sameEntry(*own, b, *theirs); });
}

} // namespace vondle
