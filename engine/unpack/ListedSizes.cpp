/*
 * Builds a table from each listed file's path, spelled the way a walk of the tree spells it, to
 * the size the listing gave that file, and answers lookups by exact path. The constructor fills
 * the table only when the listing declares every size, so otherwise sizeOf finds nothing for any
 * path and fileCount is zero.
 */
#include "engine/unpack/ListedSizes.h"

namespace vondle {

namespace {

// The path as a walk of the tree spells it: no empty or "." pieces, no slash at either end.
QByteArray walkedForm(QByteArrayView path) {
    QByteArray result;
    result.reserve(path.size());
    qsizetype start = 0;
    // The loop runs one past the end so that the last piece, which has no slash after it, is also
    // taken: "./a//b/" gives "a/b".
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        const QByteArrayView piece = path.sliced(start, i - start);
        start = i + 1;
        if (piece.isEmpty() || piece == ".")
            continue;
        if (!result.isEmpty())
            result += '/';
        result += piece;
    }
    return result;
}

} // namespace

ListedSizes::ListedSizes(const ParsedListing& listing) {
    if (!listing.declaresAllSizes)
        return;
    m_sizes.reserve(listing.entries.size());
    for (qsizetype i = 0; i < listing.entries.size(); ++i) {
        const ArchiveEntry& entry = listing.entries.at(i);
        if (entry.isDirectory || entry.size == ArchiveEntry::unknownSize)
            continue;
        // Where the listing keeps raw name bytes for an entry, those bytes form the key instead of
        // the UTF-8 of the decoded path.
        const auto bytes = listing.byteNames.constFind(i);
        m_sizes.insert(walkedForm(bytes != listing.byteNames.cend() ? QByteArrayView(*bytes)
                                                                    : entry.path.toUtf8()),
                       entry.size);
    }
}

std::optional<qint64> ListedSizes::sizeOf(QByteArrayView path) const {
    // The match is exact, so the caller must pass the path already in walked form.
    const auto listed = m_sizes.constFind(path.toByteArray());
    if (listed == m_sizes.cend())
        return std::nullopt;
    return *listed;
}

} // namespace vondle
