#include "engine/listing/ListingParser.h"

#include "engine/EngineError.h"
#include "engine/EngineLimits.h"
#include "engine/EngineMessages.h"
#include "engine/files/ArchiveNames.h"
#include "engine/listing/CollisionKeySet.h"

#include <QString>
#include <QStringList>

#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

namespace vondle {

namespace {

using namespace std::string_view_literals;

enum Key {
    PathKey,
    SizeKey,
    AttributesKey,
    FolderKey,
    SymbolicLinkKey,
    HardLinkKey,
    ModeKey,
    EncryptedKey,
    CharacteristicsKey,
    HostOsKey
};
constexpr int keyCount = 10;

int keyIndex(std::string_view key) {
    switch (key.size()) {
    case 4:
        if (key == "Path"sv)
            return PathKey;
        if (key == "Size"sv)
            return SizeKey;
        if (key == "Mode"sv)
            return ModeKey;
        return -1;
    case 6:
        return key == "Folder"sv ? FolderKey : -1;
    case 7:
        return key == "Host OS"sv ? HostOsKey : -1;
    case 9:
        if (key == "Hard Link"sv)
            return HardLinkKey;
        return key == "Encrypted"sv ? EncryptedKey : -1;
    case 10:
        return key == "Attributes"sv ? AttributesKey : -1;
    case 13:
        return key == "Symbolic Link"sv ? SymbolicLinkKey : -1;
    case 15:
        return key == "Characteristics"sv ? CharacteristicsKey : -1;
    default:
        return -1;
    }
}

// Formats that hold one compressed stream: what they state as its size is not checked before the
// bytes are written, when they state one at all.
bool isStreamFormat(std::string_view type) {
    static constexpr std::array<std::string_view, 13> streams = {
        "gzip"sv, "bzip2"sv, "xz"sv,  "lzma"sv, "lzma86"sv, "zstd"sv, "Z"sv,
        "Ppmd"sv, "MsLZ"sv,  "SWF"sv, "SWFc"sv, "Base64"sv, "IHex"sv};
    for (std::string_view stream : streams) {
        if (stream.size() == type.size() &&
            std::equal(stream.begin(), stream.end(), type.begin(),
                       [](char a, char b) { return (a | 0x20) == (b | 0x20); }))
            return true;
    }
    return false;
}

bool isSeparator(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line == "----------"sv;
}

// The position of the first " = ", or npos.
std::size_t propertySplit(std::string_view line) {
    std::size_t from = 1;
    while (from + 1 < line.size()) {
        const void* found = std::memchr(line.data() + from, '=', line.size() - from - 1);
        if (!found)
            return std::string_view::npos;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - line.data());
        if (line[at - 1] == ' ' && line[at + 1] == ' ')
            return at - 1;
        from = at + 1;
    }
    return std::string_view::npos;
}

// Solaris access lists, extended attributes and inode records, old GNU names records and GNU
// volume labels: the types the compressor shows as members of their own. It reads pax and
// long-name records itself.
bool isMetadataType(char type) {
    return type == 'A' || type == 'E' || type == 'I' || type == 'N' || type == 'V';
}

bool isControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// A C1 control (U+0080 to U+009F) in UTF-8 starts at `at`: 0xC2 and a byte of 0x80 to 0x9F.
bool isC1ControlAt(std::string_view text, std::size_t at) {
    return static_cast<unsigned char>(text[at]) == 0xC2 && at + 1 < text.size() &&
           static_cast<unsigned char>(text[at + 1]) <= 0x9F &&
           static_cast<unsigned char>(text[at + 1]) >= 0x80;
}

bool holdsControl(std::string_view text) {
    for (char c : text) {
        if (isControl(c))
            return true;
    }
    return false;
}

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// A decoded name can hold controls beyond ASCII's (GB18030 encodes every code point).
bool holdsControl(const QString& text) {
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// Whether the compressor took a ZIP member's name as Unicode: the name was marked UTF-8, or it
// named the member by an Info-ZIP Unicode Path field. The compressor uses such a field when its
// checksum matches the stored name (and then shows UTF-8), else the stored bytes; an error of the
// field, or of another field beside it, shows as "Extra_ERROR", so the field's use is told by
// what the name is.
bool namedInUnicode(std::string_view path, std::string_view characteristics) {
    bool unicodeField = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= characteristics.size(); ++i) {
        if (i < characteristics.size() && characteristics[i] != ' ')
            continue;
        const std::string_view word = characteristics.substr(start, i - start);
        start = i + 1;
        if (word == "UTF8"sv)
            return true;
        if (word == "up"sv)
            unicodeField = true;
    }
    return unicodeField &&
           QByteArrayView(path.data(), static_cast<qsizetype>(path.size())).isValidUtf8();
}

// The compressor's closing count of warnings, "Warnings: 3", printed after the members.
bool isWarningCount(std::string_view line) {
    constexpr std::string_view prefix = "Warnings: "sv;
    if (!line.starts_with(prefix) || line.size() == prefix.size())
        return false;
    for (char c : line.substr(prefix.size())) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// A TAR member's characteristics begin with its type flag; some types describe other members or
// the archive rather than being members.
bool isMetadataRecord(std::string_view characteristics) {
    if (characteristics.size() < 2 || characteristics[1] != ' ')
        return characteristics.size() == 1 && isMetadataType(characteristics[0]);
    return isMetadataType(characteristics[0]);
}

bool hasWord(std::string_view text, std::string_view wanted) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ' ')
            continue;
        if (text.substr(start, i - start) == wanted)
            return true;
        start = i + 1;
    }
    return false;
}

// GNU tar's pax dialects of sparse files keep the map in records the compressor does not read
// (it says "PAX_unsupported_line"), and versions 0.1 and 1.0 name the member's stand-in
// ".../GNUSparseFile.<number>/<name>".
bool mayBePaxSparse(std::string_view path, std::string_view characteristics) {
    return hasWord(characteristics, "PAX_unsupported_line"sv) ||
           path.find("GNUSparseFile."sv) != std::string_view::npos;
}

// ZIP writers on MS-DOS and Windows systems; their names may use backslashes as separators.
bool madeOnWindows(std::string_view hostOs) {
    return hostOs == "FAT"sv || hostOs == "NTFS"sv || hostOs == "VFAT"sv || hostOs == "HPFS"sv;
}

// A Windows name with slashes for separators, without empty pieces ("arc\" names the folder
// "arc").
QString windowsPath(const QString& name) {
    QStringList pieces = name.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    QString joined = pieces.join(QLatin1Char('/'));
    while (joined.endsWith(QLatin1Char('/')))
        joined.chop(1);
    return joined;
}

bool isWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

// A Unix mode word such as lrwxr-xr-x anywhere in the text marks a link.
bool hasLinkWord(std::string_view text) {
    bool atWordStart = true;
    for (char c : text) {
        if (isWhitespace(c)) {
            atWordStart = true;
            continue;
        }
        if (atWordStart && (c == 'l' || c == 'L'))
            return true;
        atWordStart = false;
    }
    return false;
}

enum class SizeParse { Number, OutOfRange, NotANumber };

// An optional sign and one or more decimal digits; a number must fit in 64 bits and not be
// negative.
SizeParse parseSize(std::string_view text, qint64& size) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return SizeParse::NotANumber;
    qint64 value = 0;
    bool overflow = false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return SizeParse::NotANumber;
        overflow = overflow || __builtin_mul_overflow(value, 10, &value) ||
                   __builtin_add_overflow(value, c - '0', &value);
    }
    if (overflow || (negative && value != 0))
        return SizeParse::OutOfRange;
    size = value;
    return SizeParse::Number;
}

void lowerAscii(std::string& text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    }
}

// Writes into `key`, reusing its storage, the key under which two members land on the same file:
// separators unified, empty and "." pieces dropped, NFC, full lower-casing. UTF-8 in and out.
void buildCollisionKey(std::string_view path, std::string& key) {
    key.clear();
    bool ascii = true;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size()) {
            const char c = path[i];
            if (static_cast<unsigned char>(c) >= 0x80)
                ascii = false;
            if (c != '/' && c != '\\')
                continue;
        }
        const std::string_view piece = path.substr(start, i - start);
        start = i + 1;
        if (piece.empty() || piece == "."sv)
            continue;
        if (!key.empty())
            key.push_back('/');
        key.append(piece);
    }
    // For ASCII text, NFC changes nothing and full lower-casing is exactly this. Bytes that are
    // not UTF-8 are no text to normalise: they stay bytes, so that two different ones never
    // become one.
    if (ascii || !QByteArrayView(key.data(), static_cast<qsizetype>(key.size())).isValidUtf8()) {
        lowerAscii(key);
        return;
    }
    const QByteArray folded = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))
                                  .normalized(QString::NormalizationForm_C)
                                  .toLower()
                                  .toUtf8();
    key.assign(folded.constData(), static_cast<std::size_t>(folded.size()));
}

bool isSafePath(std::string_view path) {
    if (!path.empty() && (path.front() == '/' || path.front() == '\\'))
        return false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size()) {
            const char c = path[i];
            if (c == ':' || isControl(c) || isC1ControlAt(path, i))
                return false;
            if (c != '/' && c != '\\')
                continue;
        }
        if (path.substr(start, i - start) == ".."sv)
            return false;
        start = i + 1;
    }
    return true;
}

[[noreturn]] void refuse(const char* message) {
    throw EngineError::invalidInput(QString::fromUtf8(message));
}

[[noreturn]] void refuse(const QString& message) {
    throw EngineError::invalidInput(message);
}

// 7zz prints a few hundred bytes per member; guessing low only costs a regrowth.
std::size_t expectedEntries(qsizetype textSize) {
    constexpr qsizetype bytesPerEntry = 192;
    return static_cast<std::size_t>(
        std::min<qsizetype>(EngineLimits::entryLimit, textSize / bytesPerEntry + 1));
}

class Parser {
    // A name whose rules wait for the end of the listing: a legacy name means nothing until the
    // archive's encoding is known, and whether a ZIP's backslashes separate folders depends on
    // whether any of its names uses a slash.
    struct Deferred {
        std::string_view bytes;
        std::uint32_t member = 0;
        bool legacy = false;
        bool madeOnWindows = false;
    };

public:
    Parser(QByteArrayView text, NameEncoding::Choice names)
        : m_text(text.data(), static_cast<std::size_t>(text.size()))
        , m_names(names)
        , m_keys(expectedEntries(text.size())) {
        m_result.entries.reserve(static_cast<qsizetype>(expectedEntries(text.size())));
    }

    ParsedListing run() {
        std::size_t position = 0;
        for (;;) {
            const void* found =
                position < m_text.size()
                    ? std::memchr(m_text.data() + position, '\n', m_text.size() - position)
                    : nullptr;
            const std::size_t end =
                found ? static_cast<std::size_t>(static_cast<const char*>(found) - m_text.data())
                      : m_text.size();
            std::string_view line = m_text.substr(position, end - position);
            if (found && !line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            handleLine(line);
            if (!found)
                break;
            position = end + 1;
        }
        append();
        if (!m_started)
            refuse("无法可靠读取压缩包目录");
        admitDeferred();
        if (m_streamFormat)
            m_result.declaresAllSizes = false;
        return std::move(m_result);
    }

private:
    void handleLine(std::string_view line) {
        if (isSeparator(line)) {
            m_started = true;
            return;
        }
        if (!m_started) {
            notePreamble(line);
            return;
        }
        if (line.empty()) {
            append();
            m_atRecordStart = true;
            return;
        }
        // The compressor's closing count of what it warned about (data after the end of the
        // archive, a record it skipped): the members listed before it stand as they are.
        if (m_atRecordStart && isWarningCount(line)) {
            m_closed = true;
            return;
        }
        m_atRecordStart = false;
        const std::size_t split = propertySplit(line);
        if (split == std::string_view::npos || m_closed)
            refuse("压缩包列表格式异常");
        const std::string_view key = line.substr(0, split);
        const std::string_view value = line.substr(split + 3);
        const int index = keyIndex(key);
        if (index == PathKey && has(PathKey))
            append();
        m_recordHasLines = true;
        if (index < 0)
            return;
        if (has(index))
            refuse("压缩包列表格式异常");
        m_present |= 1U << index;
        m_values[static_cast<std::size_t>(index)] = value;
    }

    void notePreamble(std::string_view line) {
        constexpr std::string_view typePrefix = "Type = "sv;
        constexpr std::string_view pathPrefix = "Path = "sv;
        constexpr std::string_view volumePrefix = "Volume Index = "sv;
        if (line.starts_with(pathPrefix) && m_archivePath.empty()) {
            m_archivePath = line.substr(pathPrefix.size());
            return;
        }
        if (line.starts_with(volumePrefix)) {
            qint64 volume = 0;
            if (parseSize(line.substr(volumePrefix.size()), volume) == SizeParse::Number &&
                volume > 0)
                m_result.laterVolume = true;
            return;
        }
        if (!line.starts_with(typePrefix))
            return;
        const std::string_view type = line.substr(typePrefix.size());
        if (m_result.type.isEmpty())
            m_result.type = QByteArray(type.data(), static_cast<qsizetype>(type.size()));
        if (isStreamFormat(type))
            m_streamFormat = true;
    }

    bool has(int key) const { return (m_present >> key) & 1U; }
    std::string_view value(int key) const {
        return has(key) ? m_values[static_cast<std::size_t>(key)] : std::string_view();
    }
    bool nonEmpty(int key) const { return has(key) && !value(key).empty(); }

    void clearRecord() {
        m_present = 0;
        m_recordHasLines = false;
    }

    bool isZip() const { return m_result.type == "zip"; }
    bool isCpio() const { return m_result.type == "Cpio"; }

    // A name stored in whatever code page its writer used, to be read with the archive's
    // encoding once every such name is known: in a ZIP, one without a Unicode mark; in a TAR or
    // cpio archive, one that no pax record gave in UTF-8 (Windows tools write the system's code
    // page there); elsewhere, bytes that are not UTF-8 at all.
    bool isLegacyName(std::string_view path) const {
        if (isAscii(path))
            return false;
        const std::string_view characteristics = value(CharacteristicsKey);
        if (isZip())
            return !namedInUnicode(path, characteristics);
        if (isTar() || isCpio())
            return !hasWord(characteristics, "path"sv);
        return !QByteArrayView(path.data(), static_cast<qsizetype>(path.size())).isValidUtf8();
    }
    bool isTar() const { return m_result.type == "tar"; }

    void append() {
        if (!has(PathKey)) {
            appendUnnamed();
            return;
        }
        const std::string_view path = value(PathKey);
        const bool legacy = isLegacyName(path);
        const bool deferred = legacy || (isZip() && path.find('\\') != std::string_view::npos);
        if (isZip() && path.find('/') != std::string_view::npos)
            m_zipUsesSlash = true;
        // An empty path or a control character would hide a name from every rule below: a
        // member named with a carriage return loses it to the line-ending step. A legacy name's
        // bytes below 0x80 are ASCII in every candidate encoding, so its controls are known now.
        if (path.empty() || (legacy ? holdsControl(path) : !isSafePath(path)) ||
            holdsControl(value(SymbolicLinkKey)) || holdsControl(value(HardLinkKey)))
            refuse("压缩包包含不安全路径");
        if (isTar() && isMetadataRecord(value(CharacteristicsKey))) {
            appendMetadataRecord();
            return;
        }
        const auto member = static_cast<std::uint32_t>(m_result.entries.size());
        if (!deferred)
            admitKey(path, member);
        if (value(EncryptedKey) == "+"sv)
            m_result.encrypted = true;
        const std::string_view attributes = value(AttributesKey);
        if (nonEmpty(SymbolicLinkKey) || nonEmpty(HardLinkKey) || hasLinkWord(attributes) ||
            hasLinkWord(value(ModeKey)))
            refuse("压缩包包含链接");
        const bool isDirectory =
            attributes.find('D') != std::string_view::npos || value(FolderKey) == "+"sv;
        qint64 size = 0;
        // Disc images print an empty size for folders; a file must always state its size.
        if (!(isDirectory && !nonEmpty(SizeKey)))
            size = parsedSize(value(SizeKey));
        countEntry(size);
        if (isTar() && mayBePaxSparse(path, value(CharacteristicsKey)))
            m_result.mayHoldPaxSparse = true;
        if (deferred) {
            m_deferred.append({path, member, legacy, madeOnWindows(value(HostOsKey))});
            m_result.entries.append({QString(), QString(), size, isDirectory});
            clearRecord();
            return;
        }
        const QByteArrayView bytes(path.data(), static_cast<qsizetype>(path.size()));
        const QString text = QString::fromUtf8(bytes);
        // A name marked as Unicode that is not UTF-8 is its bytes, as a legacy name that no
        // encoding read is: the collision rule compares later members with those bytes.
        if (!bytes.isValidUtf8()) {
            const QByteArray stored = bytes.toByteArray();
            m_result.byteNames.insert(static_cast<qsizetype>(member), stored);
            m_result.entries.append(
                {QString::fromLatin1(stored.toPercentEncoding("/")), text, size, isDirectory});
            clearRecord();
            return;
        }
        // The collision rule has made every path unique in the listing, so the path itself is the
        // entry's identity; sharing one string saves an allocation per member.
        m_result.entries.append({text, text, size, isDirectory});
        clearRecord();
    }

    // A record without a path is the member of a compressed stream that names none (bzip2, xz,
    // zstd, …): it is the one file the stream unpacks to, named as the compressor names it.
    void appendUnnamed() {
        const bool lines = m_recordHasLines;
        if (lines)
            m_result.declaresAllSizes = false;
        if (!lines || !m_streamFormat || !m_result.entries.isEmpty() || m_archivePath.empty()) {
            clearRecord();
            return;
        }
        const qint64 size =
            nonEmpty(SizeKey) ? parsedSize(value(SizeKey)) : ArchiveEntry::unknownSize;
        countEntry(std::max<qint64>(size, 0));
        const QString name = ArchiveNames::streamMemberName(
            QString::fromUtf8(m_archivePath.data(), static_cast<qsizetype>(m_archivePath.size())),
            QByteArrayView(m_result.type));
        // The archive's own name decides this one: "..gz" would make ".", "...xz" would climb,
        // and a control character would hide the name as it does a member's.
        if (name == QLatin1String(".") || name == QLatin1String("..") || holdsControl(name))
            refuse("压缩包包含不安全路径");
        m_result.entries.append({name, name, size, false});
        clearRecord();
    }

    void appendMetadataRecord() {
        // The compressor may write it while it reads the stream, before it is known to be one.
        countBytes(parsedSize(value(SizeKey)));
        if (++m_result.metadataRecords > EngineLimits::entryLimit)
            refuse(EngineMessages::tooManyEntries());
        clearRecord();
    }

    // A size that does not fit in 64 bits or is negative is no archive's size: the archive is
    // damaged or made to deceive. Text that is no number at all is a listing of the wrong shape.
    qint64 parsedSize(std::string_view text) const {
        qint64 size = 0;
        switch (parseSize(text, size)) {
        case SizeParse::Number:
            return size;
        case SizeParse::OutOfRange:
            refuse(EngineMessages::damagedArchive());
        case SizeParse::NotANumber:
            break;
        }
        refuse("压缩包大小格式异常");
    }

    void countBytes(qint64 size) {
        if (__builtin_add_overflow(m_result.totalBytes, size, &m_result.totalBytes) ||
            m_result.totalBytes > EngineLimits::unpackedByteLimit)
            refuse(EngineMessages::unpacksTooLarge());
    }

    void countEntry(qint64 size) {
        countBytes(size);
        if (m_result.entries.size() >= EngineLimits::entryLimit)
            refuse(EngineMessages::tooManyEntries());
    }

    void admitKey(std::string_view path, std::uint32_t member) {
        buildCollisionKey(path, m_key);
        if (!m_keys.insert(m_key, member, [this](std::uint32_t earlier) -> const std::string& {
                const QByteArray earlierPath = diskName(earlier);
                buildCollisionKey(std::string_view(earlierPath.constData(),
                                                   static_cast<std::size_t>(earlierPath.size())),
                                  m_earlierKey);
                return m_earlierKey;
            }))
            refuse("压缩包含有同名或大小写冲突的条目，解压可能覆盖内容");
    }

    // The name an accepted member has on disk once unpacking is done.
    QByteArray diskName(std::uint32_t member) const {
        const auto bytes = m_result.byteNames.constFind(static_cast<qsizetype>(member));
        if (bytes != m_result.byteNames.cend())
            return *bytes;
        return m_result.entries.at(static_cast<qsizetype>(member)).path.toUtf8();
    }

    // Decodes the legacy names with one encoding for the archive, turns Windows separators into
    // slashes, and puts every deferred name through the path rules.
    void admitDeferred() {
        if (m_deferred.isEmpty())
            return;
        QList<std::string_view> legacyBytes;
        for (const Deferred& name : std::as_const(m_deferred)) {
            if (name.legacy)
                legacyBytes.append(name.bytes);
        }
        const NameEncoding::Decoded decoded = NameEncoding::decode(legacyBytes, m_names);
        qsizetype legacyIndex = 0;
        for (const Deferred& name : std::as_const(m_deferred)) {
            const bool separators = name.madeOnWindows || !m_zipUsesSlash;
            if (!name.legacy) {
                admitText(
                    name,
                    QString::fromUtf8(name.bytes.data(), static_cast<qsizetype>(name.bytes.size())),
                    separators);
                continue;
            }
            const QString& text = decoded.names.at(legacyIndex++);
            if (text.isNull())
                admitBytes(name);
            else
                admitText(name, text, separators);
        }
    }

    // A name that keeps bytes no encoding read: it is written and compared as those bytes.
    void admitBytes(const Deferred& name) {
        if (!isSafePath(name.bytes))
            refuse("压缩包包含不安全路径");
        const QByteArray bytes(name.bytes.data(), static_cast<qsizetype>(name.bytes.size()));
        ArchiveEntry& entry = m_result.entries[name.member];
        entry.path = QString::fromUtf8(bytes);
        const bool valid = bytes.isValidUtf8();
        // Two names that show alike as text still differ in their bytes; so do their ids.
        entry.id = valid ? entry.path : QString::fromLatin1(bytes.toPercentEncoding("/"));
        if (!valid)
            m_result.byteNames.insert(static_cast<qsizetype>(name.member), bytes);
        admitKey(name.bytes, name.member);
    }

    void admitText(const Deferred& name, const QString& decoded, bool separators) {
        // Every piece between slashes or backslashes, the way the name was written, must be
        // safe before the backslashes become separators.
        if (!isSafePath(std::string_view(decoded.toUtf8().constData())))
            refuse("压缩包包含不安全路径");
        QString text = decoded;
        const bool converted = separators && text.contains(QLatin1Char('\\'));
        if (converted)
            text = windowsPath(text);
        const QByteArray utf8 = text.toUtf8();
        const std::string_view path(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        if (text.isEmpty() || !isSafePath(path) || holdsControl(text))
            refuse("压缩包包含不安全路径");
        ArchiveEntry& entry = m_result.entries[name.member];
        entry.path = text;
        entry.id = text;
        admitKey(path, name.member);
        if (path == name.bytes)
            return;
        const auto size = static_cast<qsizetype>(name.bytes.size());
        m_result.storedNames.append({static_cast<qsizetype>(name.member),
                                     m_result.storedNameBytes.size(), size,
                                     converted ? decoded : QString()});
        m_result.storedNameBytes.append(name.bytes.data(), size);
    }

    const std::string_view m_text;
    const NameEncoding::Choice m_names;
    ParsedListing m_result;
    QList<Deferred> m_deferred;
    std::string_view m_archivePath;
    bool m_started = false;
    bool m_streamFormat = false;
    bool m_atRecordStart = true;
    bool m_closed = false;
    bool m_zipUsesSlash = false;
    unsigned m_present = 0;
    bool m_recordHasLines = false;
    std::array<std::string_view, keyCount> m_values;
    CollisionKeySet m_keys;
    std::string m_key;
    std::string m_earlierKey;
};

} // namespace

ParsedListing ListingParser::parse(QByteArrayView text, NameEncoding::Choice names) {
    return Parser(text, names).run();
}

QByteArray ListingParser::collisionKey(QByteArrayView path) {
    std::string key;
    buildCollisionKey(std::string_view(path.data(), static_cast<std::size_t>(path.size())), key);
    return QByteArray(key.data(), static_cast<qsizetype>(key.size()));
}

bool ListingParser::isSafe(QByteArrayView path) {
    return isSafePath(std::string_view(path.data(), static_cast<std::size_t>(path.size())));
}

} // namespace vondle
