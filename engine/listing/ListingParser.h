#pragma once

#include "engine/listing/NameEncoding.h"
#include "engine/listing/SparseMember.h"
#include "records/ArchiveEntry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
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
    // A member whose name the compressor writes otherwise than the entry's path says: a legacy
    // name (GBK, Big5, … stored without a Unicode mark) that was decoded, or a Windows name whose
    // backslashes are separators. The entry carries the wanted path; `storedNameBytes` holds,
    // from `offset`, the bytes under which the compressor writes the member.
    struct StoredName {
        qsizetype entry = 0;
        qsizetype offset = 0;
        qsizetype size = 0;
        // The decoded name with its backslashes still in place, when they became separators;
        // null when the entry's path is the decoded name itself.
        QString unconverted;
    };
    QList<StoredName> storedNames;
    QByteArray storedNameBytes;

    QByteArrayView storedBytes(const StoredName& name) const {
        return QByteArrayView(storedNameBytes).sliced(name.offset, name.size);
    }
    // Entries whose names kept bytes that are not UTF-8 (no encoding read them): the bytes, which
    // is what the name is on disk; the entry's path shows them as well as text can.
    QHash<qsizetype, QByteArray> byteNames;
    // A member is encrypted.
    bool encrypted = false;
    // TAR records that describe members rather than being members (access lists, volume labels,
    // extended headers the compressor shows as files). They are not entries; unpacking must keep
    // the compressor from writing them.
    qsizetype metadataRecords = 0;
    // A TAR member carries pax records the compressor does not read, or lies in a folder named as
    // GNU tar names the stand-in of a sparse file: it may be a sparse member that the compressor
    // would write condensed, so the TAR's own headers must be read.
    bool mayHoldPaxSparse = false;
    // The sparse members found when the TAR's own headers were read: the entries already show
    // their real paths and sizes, the compressor writes them condensed at their stored paths.
    QList<SparseMember> sparseMembers;
    // The archive is a later volume of a split set, which only its first volume opens whole.
    bool laterVolume = false;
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
    // The key under which two paths land on the same file: separators unified, empty and "."
    // pieces dropped, NFC, full lower-casing; bytes that are not UTF-8 stay bytes.
    static QByteArray collisionKey(QByteArrayView path);
};

} // namespace vondle
