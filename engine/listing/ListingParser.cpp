#include "engine/listing/ListingParser.h"

#include "engine/EngineError.h"
#include "engine/EngineLimits.h"
#include "engine/EngineMessages.h"
#include "engine/listing/CollisionKeySet.h"

#include <QString>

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
    CharacteristicsKey
};
constexpr int keyCount = 9;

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

bool isControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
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

// Whether the compressor took a ZIP member's name as Unicode: the name was marked UTF-8, or an
// Info-ZIP Unicode Path field matched it. The compressor ignores a field whose checksum does not
// match the name and reports it among the member's errors; the name is then the stored bytes.
bool namedInUnicode(std::string_view characteristics) {
    bool unicodeField = false;
    bool fieldError = false;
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
        else if (word == "Extra_ERROR"sv)
            fieldError = true;
    }
    return unicodeField && !fieldError;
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

// An optional sign and one or more decimal digits, fitting in 64 bits and not negative.
bool parseSize(std::string_view text, qint64& size) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        if (__builtin_mul_overflow(value, 10, &value) ||
            __builtin_add_overflow(value, c - '0', &value))
            return false;
    }
    if (negative && value != 0)
        return false;
    size = value;
    return true;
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
    if (ascii) {
        // For ASCII text, NFC changes nothing and full lower-casing is exactly this.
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
            if (c == ':' || isControl(c))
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
    struct LegacyName {
        std::string_view bytes;
        std::uint32_t member = 0;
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
        admitLegacyNames();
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
            return;
        }
        const std::size_t split = propertySplit(line);
        if (split == std::string_view::npos)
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

    void append() {
        if (!has(PathKey)) {
            if (m_recordHasLines)
                m_result.declaresAllSizes = false;
            clearRecord();
            return;
        }
        const std::string_view path = value(PathKey);
        // A legacy name means nothing until the archive's encoding is known, which takes every
        // name: its path rules wait for the end. Its bytes below 0x80 are ASCII in every
        // candidate encoding, so its controls are known now.
        const bool legacy =
            m_result.type == "zip" && !isAscii(path) && !namedInUnicode(value(CharacteristicsKey));
        // An empty path or a control character would hide a name from every rule below: a
        // member named with a carriage return loses it to the line-ending step.
        if (path.empty() || (legacy ? holdsControl(path) : !isSafePath(path)) ||
            holdsControl(value(SymbolicLinkKey)) || holdsControl(value(HardLinkKey)))
            refuse("压缩包包含不安全路径");
        const auto member = static_cast<std::uint32_t>(m_result.entries.size());
        if (!legacy)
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
        const bool sizeless = !nonEmpty(SizeKey);
        if (!(isDirectory && sizeless) && !parseSize(value(SizeKey), size))
            refuse("压缩包大小格式异常");
        if (__builtin_add_overflow(m_result.totalBytes, size, &m_result.totalBytes) ||
            m_result.totalBytes > EngineLimits::unpackedByteLimit)
            refuse(EngineMessages::unpacksTooLarge());
        if (m_result.entries.size() >= EngineLimits::entryLimit)
            refuse(EngineMessages::tooManyEntries());
        if (legacy) {
            m_legacy.append(path);
            m_legacyMembers.append(member);
            m_result.entries.append({QString(), QString(), size, isDirectory});
            clearRecord();
            return;
        }
        // The collision rule has made every path unique in the listing, so the path itself is the
        // entry's identity; sharing one string saves an allocation per member.
        const QString text = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
        m_result.entries.append({text, text, size, isDirectory});
        clearRecord();
    }

    void admitKey(std::string_view path, std::uint32_t member) {
        buildCollisionKey(path, m_key);
        if (!m_keys.insert(m_key, member, [this](std::uint32_t earlier) -> const std::string& {
                const QByteArray earlierPath =
                    m_result.entries.at(static_cast<qsizetype>(earlier)).path.toUtf8();
                buildCollisionKey(std::string_view(earlierPath.constData(),
                                                   static_cast<std::size_t>(earlierPath.size())),
                                  m_earlierKey);
                return m_earlierKey;
            }))
            refuse("压缩包含有同名或大小写冲突的条目，解压可能覆盖内容");
    }

    // Decodes the legacy names with one encoding for the archive and puts them through the path
    // rules; a name that keeps its bytes goes through them as every other name does.
    void admitLegacyNames() {
        if (m_legacy.isEmpty())
            return;
        const NameEncoding::Decoded decoded = NameEncoding::decode(m_legacy, m_names);
        if (decoded.encoding != NameEncoding::Choice::Utf8) {
            qsizetype bytes = 0;
            for (std::string_view name : std::as_const(m_legacy))
                bytes += static_cast<qsizetype>(name.size());
            m_result.storedNames.reserve(m_legacy.size());
            m_result.storedNameBytes.reserve(bytes);
        }
        for (qsizetype i = 0; i < m_legacy.size(); ++i) {
            const LegacyName name{m_legacy.at(i), m_legacyMembers.at(i)};
            const QString& text = decoded.names.at(i);
            if (text.isNull())
                admitStored(name);
            else
                admitDecoded(name, text);
        }
    }

    void admitStored(const LegacyName& name) {
        if (!isSafePath(name.bytes))
            refuse("压缩包包含不安全路径");
        admitKey(name.bytes, name.member);
        ArchiveEntry& entry = m_result.entries[name.member];
        entry.path =
            QString::fromUtf8(name.bytes.data(), static_cast<qsizetype>(name.bytes.size()));
        entry.id = entry.path;
    }

    void admitDecoded(const LegacyName& name, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        const std::string_view path(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        if (!isSafePath(path) || holdsControl(text))
            refuse("压缩包包含不安全路径");
        admitKey(path, name.member);
        ArchiveEntry& entry = m_result.entries[name.member];
        entry.path = text;
        entry.id = text;
        if (path == name.bytes)
            return;
        const auto size = static_cast<qsizetype>(name.bytes.size());
        m_result.storedNames.append(
            {static_cast<qsizetype>(name.member), m_result.storedNameBytes.size(), size});
        m_result.storedNameBytes.append(name.bytes.data(), size);
    }

    const std::string_view m_text;
    const NameEncoding::Choice m_names;
    ParsedListing m_result;
    // The stored bytes of the names that wait for the archive's encoding, and their entries.
    QList<std::string_view> m_legacy;
    QList<std::uint32_t> m_legacyMembers;
    bool m_started = false;
    bool m_streamFormat = false;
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

bool ListingParser::isSafe(QByteArrayView path) {
    return isSafePath(std::string_view(path.data(), static_cast<std::size_t>(path.size())));
}

} // namespace vondle
