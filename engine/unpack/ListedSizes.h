#pragma once

#include "engine/listing/ListingParser.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <optional>

namespace vondle {

// The size the listing gave each file, by the path the file has in the unpacked tree: what the
// on-disk check holds every unpacked file to, so that a member the compressor wrote otherwise
// than it listed, elsewhere or not at all (a dialect it reads only in part) never passes as
// unpacked.
class ListedSizes {
public:
    // Empty when the listing does not state every size (a compressed stream of one file).
    explicit ListedSizes(const ParsedListing& listing);

    // The size the listing gave the file at `path` (relative to the tree's root, slash-separated,
    // in the file system's encoding); nothing for a path it did not name as a file.
    std::optional<qint64> sizeOf(QByteArrayView path) const;
    // How many files the listing named: an unpacked tree that holds fewer of them lacks some.
    qsizetype fileCount() const { return m_sizes.size(); }

private:
    QHash<QByteArray, qint64> m_sizes;
};

} // namespace vondle
