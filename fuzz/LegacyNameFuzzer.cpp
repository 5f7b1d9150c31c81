// Random bytes as member names: the legacy-name decoder and, through a ZIP or TAR listing built
// around the names, the rules that admit decoded names and the collision keys. Two different byte
// names must never become one decoded name unless the rules refuse the listing, and no admitted
// name may hold a control character.
//
// Input: one byte of settings, then the names, separated by newlines (a listing line cannot hold
// one). Settings: bits 0–3 the encoding (mod 9), bit 4 a TAR instead of a ZIP, bit 5 the names
// come from Windows, bit 6 a Unicode mark on the names.

#include "FuzzCheck.h"

#include "engine/EngineError.h"
#include "engine/listing/ListingParser.h"
#include "engine/listing/NameEncoding.h"

#include <QHash>

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace vondle;
using fuzz::require;

namespace {

constexpr qsizetype maxNames = 64;
constexpr int choiceCount = 9;

struct Settings {
    NameEncoding::Choice choice = NameEncoding::Choice::Auto;
    bool tar = false;
    bool windows = false;
    bool unicodeMark = false;
};

bool holdsControl(QStringView text) {
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

QList<std::string_view> splitNames(std::string_view bytes) {
    QList<std::string_view> names;
    while (names.size() < maxNames) {
        const std::size_t end = bytes.find('\n');
        names.append(bytes.substr(0, end));
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
    }
    return names;
}

void checkDecoder(const QList<std::string_view>& names, NameEncoding::Choice choice) {
    const NameEncoding::Decoded decoded = NameEncoding::decode(names, choice);
    require(decoded.names.size() == names.size(), "one decoded name per name");
    if (choice != NameEncoding::Choice::Auto) {
        require(decoded.encoding == choice, "a chosen encoding is the one used");
        return;
    }
    if (decoded.encoding == NameEncoding::Choice::Utf8) {
        for (const QString& name : decoded.names)
            require(name.isNull(), "names no encoding read keep their bytes");
        return;
    }
    // A guess decodes every name, and only into ordinary text.
    for (const QString& name : decoded.names) {
        require(!name.isNull(), "a guessed encoding reads every name");
        require(!holdsControl(name), "a guessed reading holds no control character");
        require(!name.contains(QChar::ReplacementCharacter), "a guessed reading is clean");
    }
}

QByteArray listingOf(const QList<std::string_view>& names, const Settings& settings) {
    QByteArray text = settings.tar ? "Path = names.tar\nType = tar\n\n----------\n"
                                   : "Path = names.zip\nType = zip\n\n----------\n";
    for (std::string_view name : names) {
        text += "Path = ";
        text += QByteArrayView(name.data(), static_cast<qsizetype>(name.size()));
        text += "\nSize = 1\nAttributes = A\n";
        if (settings.tar)
            text += settings.unicodeMark ? "Characteristics = 0 path\n" : "Characteristics = 0\n";
        else
            text += settings.unicodeMark ? "Characteristics = UTF8\n" : "Characteristics = \n";
        if (settings.windows)
            text += "Host OS = FAT\n";
        text += "\n";
    }
    return text;
}

void checkAdmitted(const QList<std::string_view>& names, const Settings& settings) {
    ParsedListing listing;
    try {
        listing = ListingParser::parse(listingOf(names, settings), settings.choice);
    } catch (const EngineError&) {
        return;
    }
    require(listing.entries.size() == names.size(), "an admitted listing keeps every name");
    // Names no encoding read are written as their bytes: two of them may show alike as text
    // (both as U+FFFD), so the name that counts is the one on disk.
    QHash<QByteArray, std::string_view> byDiskName;
    QHash<QByteArray, std::string_view> byKey;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const ArchiveEntry& entry = listing.entries.at(i);
        require(!holdsControl(entry.path), "an admitted name holds no control character");
        const QByteArray disk = listing.byteNames.value(i, entry.path.toUtf8());
        require(ListingParser::isSafe(disk), "an admitted name is safe");
        require(!byDiskName.contains(disk), "two different names never become one");
        byDiskName.insert(disk, names.at(i));
        const QByteArray key = ListingParser::collisionKey(disk);
        require(!byKey.contains(key), "two admitted names never share a collision key");
        byKey.insert(key, names.at(i));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    Settings settings;
    settings.choice = static_cast<NameEncoding::Choice>((data[0] & 0x0F) % choiceCount);
    settings.tar = data[0] & 0x10;
    settings.windows = data[0] & 0x20;
    settings.unicodeMark = data[0] & 0x40;
    const QList<std::string_view> names =
        splitNames(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    checkDecoder(names, settings.choice);
    checkAdmitted(names, settings);
    return 0;
}
