#pragma once

#include "engine/listing/ListingParser.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

namespace vondle {

// The size the listing gave each file, by the path the file has in the unpacked tree: what the
// on-disk check holds every unpacked file to, so that a member the compressor wrote otherwise
// than it listed (a dialect it reads only in part) never passes as unpacked.
class ListedSizes {
public:
    // Empty when the listing does not state every size (a compressed stream of one file).
    explicit ListedSizes(const ParsedListing& listing);

    // False when the file at `path` (relative to the tree's root, slash-separated, in the file
    // system's encoding) was listed with another size; a path the listing did not name passes.
    bool fits(QByteArrayView path, qint64 size) const;

private:
    QHash<QByteArray, qint64> m_sizes;
};

} // namespace vondle
