#include "engine/unpack/ListedSizes.h"

namespace vondle {

namespace {

// The path as a walk of the tree spells it: no empty or "." pieces, no slash at either end.
QByteArray walkedForm(QByteArrayView path) {
    QByteArray result;
    result.reserve(path.size());
    qsizetype start = 0;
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
        const auto bytes = listing.byteNames.constFind(i);
        m_sizes.insert(walkedForm(bytes != listing.byteNames.cend() ? QByteArrayView(*bytes)
                                                                    : entry.path.toUtf8()),
                       entry.size);
    }
}

bool ListedSizes::fits(QByteArrayView path, qint64 size) const {
    if (m_sizes.isEmpty())
        return true;
    const auto listed = m_sizes.constFind(path.toByteArray());
    return listed == m_sizes.cend() || *listed == size;
}

} // namespace vondle
