#pragma once

#include "engine/listing/NameEncoding.h"
#include "records/ArchiveEntry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace vondle {

// What a technical listing ("7zz l -slt") says about an archive, once every entry rule passed.
struct ParsedListing {
    QList<ArchiveEntry> entries;
    qint64 totalBytes = 0;
    // False when the sizes cannot bound what unpacking writes: a member was listed without a
    // path (bzip2 and xz streams), or the archive is a single compressed stream whose stated
    // size is only a claim (gzip keeps it modulo 2^32 and nothing checks it before writing).
    bool declaresAllSizes = true;
    // The archive's type as the compressor names it ("zip", "tar", "gzip", …), from the
    // properties before the members; empty when it shows none.
    QByteArray type;
    // A ZIP member's name that was stored in a legacy encoding and decoded: the entry that
    // carries the decoded name, and where in `storedNameBytes` the bytes lie under which the
    // compressor writes it.
    struct StoredName {
        qsizetype entry = 0;
        qsizetype offset = 0;
        qsizetype size = 0;
    };
    // Each ZIP legacy name the decoding changed, its bytes kept in one block rather than one
    // string each.
    QList<StoredName> storedNames;
    QByteArray storedNameBytes;

    QByteArrayView storedBytes(const StoredName& name) const {
        return QByteArrayView(storedNameBytes).sliced(name.offset, name.size);
    }
    // A member is encrypted.
    bool encrypted = false;
};

// The gatekeeper for everything the program unpacks: turns a technical listing into entries and
// refuses, at the first offending entry, unsafe or colliding paths, links, malformed sizes and
// listings beyond the entry and size limits. One pass over the bytes; per line it allocates
// nothing.
class ListingParser {
public:
    // `names` says how a ZIP's members that carry no Unicode mark are named; the rules apply
    // to the decoded names.
    static ParsedListing parse(QByteArrayView text,
                               NameEncoding::Choice names = NameEncoding::Choice::Auto);

    // False for a path that is absolute, backslash-rooted, holds a colon or a control character,
    // or climbs with a ".." piece. `path` is UTF-8.
    static bool isSafe(QByteArrayView path);
};

} // namespace vondle
