// The listing parser on hostile `7zz l -slt` text: names, sizes, attributes and the whole layout
// are the attacker's. A refusal must be an EngineError of kind InvalidInput with a sentence; a
// listing the rules accept must hold only entries that unpack safely side by side.

#include "FuzzCheck.h"

#include "engine/EngineError.h"
#include "engine/EngineLimits.h"
#include "engine/files/ArchiveNames.h"
#include "engine/listing/ListingParser.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

using namespace vondle;
using fuzz::require;

namespace {

bool holdsControl(const QString& text) {
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// The name the entry takes on disk: its bytes when no encoding read them, else its text.
QByteArray diskName(const ParsedListing& listing, qsizetype entry) {
    return listing.byteNames.value(entry, listing.entries.at(entry).path.toUtf8());
}

// The archive's own path, the first "Path = " before the separator: 7zz prints the path it was
// given there.
QString archivePathOf(QByteArrayView text) {
    for (QByteArrayView line : QByteArray::fromRawData(text.data(), text.size()).split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed() == "----------")
            break;
        if (line.startsWith("Path = "))
            return QString::fromUtf8(line.sliced(7));
    }
    return {};
}

// The member of a bare compressed stream is named after the archive file, which the user named:
// a colon is no danger there, only a name that is no file's ("." or "..") or holds a folder.
void checkStreamMember(const QString& path) {
    require(path != QLatin1String(".") && path != QLatin1String(".."),
            "a stream's member is a file of its own");
    require(!path.contains(QLatin1Char('/')), "a stream's member lies beside the archive");
    require(!holdsControl(path), "no path holds a control character");
}

void checkAccepted(const ParsedListing& listing, const QString& streamMember) {
    require(listing.entries.size() <= EngineLimits::entryLimit, "no more entries than the limit");
    require(listing.totalBytes >= 0 && listing.totalBytes <= EngineLimits::unpackedByteLimit,
            "the total stays within the size limit");
    require(listing.sparseMembers.isEmpty(), "the listing alone finds no sparse member");
    qint64 stated = 0;
    QSet<QByteArray> keys;
    QSet<QString> ids;
    for (qsizetype i = 0; i < listing.entries.size(); ++i) {
        const ArchiveEntry& entry = listing.entries.at(i);
        require(entry.size >= 0 || entry.size == ArchiveEntry::unknownSize,
                "a size is known or marked unknown");
        stated += entry.size > 0 ? entry.size : 0;
        require(!entry.path.isEmpty(), "every entry has a path");
        if (entry.path == streamMember) {
            checkStreamMember(entry.path);
            continue;
        }
        require(!holdsControl(entry.path), "no path holds a control character");
        const QByteArray name = diskName(listing, i);
        require(ListingParser::isSafe(name), "no path is absolute, climbs or holds a colon");
        require(ListingParser::isSafe(entry.path.toUtf8()), "the shown path is safe too");
        require(!keys.contains(ListingParser::collisionKey(name)), "no two paths collide");
        keys.insert(ListingParser::collisionKey(name));
        require(!ids.contains(entry.id), "every entry has an id of its own");
        ids.insert(entry.id);
    }
    require(stated <= listing.totalBytes, "the total covers every stated size");
    for (const ParsedListing::StoredName& stored : listing.storedNames) {
        require(stored.entry >= 0 && stored.entry < listing.entries.size(),
                "a stored name belongs to an entry");
        require(stored.offset >= 0 && stored.size > 0 &&
                    stored.offset + stored.size <= listing.storedNameBytes.size(),
                "a stored name lies within the stored bytes");
        require(!listing.byteNames.contains(stored.entry),
                "a renamed member does not also keep its bytes");
    }
}

void checkOne(QByteArrayView text, NameEncoding::Choice names) {
    try {
        const ParsedListing listing = ListingParser::parse(text, names);
        const QString streamMember =
            listing.type.isEmpty()
                ? QString()
                : ArchiveNames::streamMemberName(archivePathOf(text), QByteArrayView(listing.type));
        checkAccepted(listing, streamMember);
    } catch (const EngineError& refusal) {
        require(refusal.kind() == EngineError::Kind::InvalidInput,
                "a listing is refused as invalid input");
        require(!refusal.payload().isEmpty(), "a refusal says why");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkOne(text, NameEncoding::Choice::Auto);
    // And under one of the encodings a user can choose, picked by the input's length so that the
    // text itself stays the listing.
    constexpr int chosenEncodings = 8;
    checkOne(text, static_cast<NameEncoding::Choice>(1 + size % chosenEncodings));
    return 0;
}
