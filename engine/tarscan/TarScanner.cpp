#include "engine/tarscan/TarScanner.h"

#include "engine/tarscan/TarScanLimits.h"
#include "engine/tarscan/TarScanStatus.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace vondle {

namespace {

using namespace std::string_view_literals;

constexpr std::size_t blockSize = TarInput::blockSize;
// Where the fields of a header lie.
constexpr std::size_t nameAt = 0;
constexpr std::size_t nameBytes = 100;
constexpr std::size_t sizeAt = 124;
constexpr std::size_t sizeBytes = 12;
constexpr std::size_t checksumAt = 148;
constexpr std::size_t checksumBytes = 8;
constexpr std::size_t typeAt = 156;
constexpr std::size_t magicAt = 257;
constexpr std::size_t prefixAt = 345;
constexpr std::size_t prefixBytes = 155;
// An old GNU sparse header ('S') says at this byte whether extension blocks follow it, and each
// of them says so at its own byte.
constexpr std::size_t extendedAt = 482;
constexpr std::size_t extensionExtendedAt = 504;

// How the scan ends early: the status, its reason already told.
struct Stop {
    int status;
};

std::uint64_t rounded(std::uint64_t bytes) {
    return (bytes + blockSize - 1) / blockSize * blockSize;
}

bool allZero(const unsigned char* data, std::size_t size) {
    return std::all_of(data, data + size, [](unsigned char byte) { return byte == 0; });
}

std::string fieldText(const unsigned char* field, std::size_t size) {
    const auto* end = std::find(field, field + size, 0);
    return std::string(reinterpret_cast<const char*>(field), static_cast<std::size_t>(end - field));
}

// An octal field as the compressor reads it: leading spaces, octal digits, then a space or a
// zero byte or the field's end; nothing but spaces is empty.
std::optional<std::uint64_t> octal(const unsigned char* field, std::size_t size, bool allowEmpty) {
    std::size_t i = 0;
    while (i < size && field[i] == ' ')
        ++i;
    if (i == size || field[i] == 0)
        return allowEmpty ? std::optional<std::uint64_t>(0) : std::nullopt;
    std::uint64_t value = 0;
    for (; i < size && field[i] >= '0' && field[i] <= '7'; ++i)
        value = value * 8 + static_cast<std::uint64_t>(field[i] - '0');
    if (i < size && field[i] != ' ' && field[i] != 0)
        return std::nullopt;
    return value;
}

// The size field: octal, or the GNU base-256 form the compressor reads (0x80, three zeros, and a
// big-endian 64-bit number).
std::optional<std::uint64_t> sizeField(const unsigned char* field) {
    if ((field[0] & 0x80) == 0)
        return octal(field, sizeBytes, true);
    if (field[0] != 0x80 || field[1] != 0 || field[2] != 0 || field[3] != 0)
        return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 4; i < sizeBytes; ++i)
        value = (value << 8) | field[i];
    if (value > TarScanLimits::maxNumber)
        return std::nullopt;
    return value;
}

// Old writers summed the bytes as signed characters.
bool checksumMatches(const unsigned char* block) {
    const std::optional<std::uint64_t> stored = octal(block + checksumAt, checksumBytes, false);
    if (!stored)
        return false;
    std::uint64_t sum = 0;
    std::int64_t signedSum = 0;
    for (std::size_t i = 0; i < blockSize; ++i) {
        const bool inField = i >= checksumAt && i < checksumAt + checksumBytes;
        const unsigned char byte = inField ? ' ' : block[i];
        sum += byte;
        signedSum += static_cast<signed char>(byte);
    }
    return *stored == sum || static_cast<std::int64_t>(*stored) == signedSum;
}

void appendHex(std::string& out, std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0xf]);
    }
}

void appendNumber(std::string& out, std::uint64_t value) {
    char text[24];
    const int length =
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    out.append(text, static_cast<std::size_t>(length));
}

// The local header's GNU sparse keys do not fit any one dialect.
bool mixed(const MemberKeys::Keys& keys) {
    const int dialects = (keys.major || keys.minor || keys.realSize ? 1 : 0) +
                         (keys.mapRecord ? 1 : 0) + (keys.pairRecords ? 1 : 0);
    return dialects != 1;
}

// A global header applies to every member for some readers and to none for the compressor: a
// sparse key there would make them disagree on the bytes of every member.
class GlobalKeys final : public PaxReader::Sink {
public:
    Value begin(std::string_view key) override {
        return key.starts_with("GNU.sparse."sv) ? Value::Refuse : Value::Skip;
    }
    bool stream(char) override { return true; }
    bool end(std::string_view, std::string_view) override { return true; }
};

} // namespace

TarScanner::TarScanner(int input, int output)
    : m_input(input)
    , m_output(output) {}

int TarScanner::run() {
    try {
        scan();
        flush();
    } catch (const Stop& stop) {
        return stop.status;
    }
    return TarScanStatus::scanned;
}

void TarScanner::scan() {
    for (;;) {
        const std::optional<Header> header = nextHeader();
        if (!header)
            return;
        switch (header->type) {
        case 'L':
            readLongName(header->size);
            break;
        case 'K':
            m_metaPending = true;
            skipData(rounded(header->size));
            break;
        case 'x':
        case 'X':
            if (m_localPax)
                damaged("a second pax header for one member");
            m_localPax = true;
            m_metaPending = true;
            readPax(header->size, m_keys);
            if (!m_keys.complete())
                damaged("a sparse offset without its length");
            break;
        case 'g': {
            if (m_metaPending)
                damaged("a global pax header inside a member's headers");
            GlobalKeys global;
            readPax(header->size, global);
            break;
        }
        default:
            member(*header);
            break;
        }
    }
}

// The next header, or nothing at the end of the stream or at its end-of-archive blocks; the
// compressor stops at the first block of zeros.
std::optional<TarScanner::Header> TarScanner::nextHeader() {
    m_headerAt = m_input.position();
    unsigned char block[blockSize];
    const TarInput::Result result = m_input.readBlock(block);
    if (result == TarInput::Result::Ended ||
        (result == TarInput::Result::Ok && allZero(block, blockSize))) {
        if (m_metaPending)
            damaged("headers without their member at the end");
        return std::nullopt;
    }
    if (result != TarInput::Result::Ok)
        stopFor(result);
    if (!checksumMatches(block))
        damaged("a header with a wrong checksum");
    Header header;
    header.type = static_cast<char>(block[typeAt]);
    const std::optional<std::uint64_t> size = sizeField(block + sizeAt);
    if (!size || *size > TarScanLimits::maxNumber)
        damaged("a header with a malformed size");
    header.size = *size;
    header.name = fieldText(block + nameAt, nameBytes);
    const bool ustar = std::memcmp(block + magicAt, "ustar", 5) == 0;
    if (ustar && block[prefixAt] != 0 && header.type != 'L')
        header.name = fieldText(block + prefixAt, prefixBytes) + '/' + header.name;
    if (header.type == 'S' && block[extendedAt] != 0) {
        if (block[extendedAt] != 1)
            damaged("a malformed sparse header");
        readExtensions();
    }
    return header;
}

void TarScanner::readExtensions() {
    unsigned char block[blockSize];
    do {
        readBlock(block);
        if (block[extensionExtendedAt] > 1)
            damaged("a malformed sparse extension header");
    } while (block[extensionExtendedAt] != 0);
}

// A GNU long name: the name and one zero byte, exactly filling its size.
void TarScanner::readLongName(std::uint64_t size) {
    if (m_longName)
        damaged("a second long name for one member");
    if (size < 2 || size > TarScanLimits::maxLongNameBytes)
        damaged("a long name of a malformed size");
    m_metaPending = true;
    std::string data;
    unsigned char block[blockSize];
    for (std::uint64_t left = size; left > 0;) {
        readBlock(block);
        const std::size_t used = static_cast<std::size_t>(std::min<std::uint64_t>(left, blockSize));
        if (!allZero(block + used, blockSize - used))
            damaged("a long name followed by garbage");
        data.append(reinterpret_cast<const char*>(block), used);
        left -= used;
    }
    if (data.back() != 0 || data.find('\0') != data.size() - 1)
        damaged("a malformed long name");
    data.pop_back();
    m_longName = std::move(data);
}

void TarScanner::readPax(std::uint64_t size, PaxReader::Sink& sink) {
    if (size == 0 || size > TarScanLimits::maxPaxBytes)
        damaged("a pax header of a malformed size");
    PaxReader reader(sink);
    unsigned char block[blockSize];
    for (std::uint64_t left = size; left > 0;) {
        readBlock(block);
        const std::size_t used = static_cast<std::size_t>(std::min<std::uint64_t>(left, blockSize));
        if (!reader.feed(block, used) || !allZero(block + used, blockSize - used))
            damaged("a malformed pax header");
        left -= used;
    }
    if (!reader.finished())
        damaged("a pax header cut within a record");
}

void TarScanner::member(const Header& header) {
    const MemberKeys::Keys& keys = m_keys.keys();
    const std::string& path = keys.path ? *keys.path : m_longName ? *m_longName : header.name;
    // The compressor stores nothing for links and folders unless a pax size says otherwise.
    std::uint64_t stored = header.type == '1' || header.type == '5' ? 0 : header.size;
    if (keys.size)
        stored = *keys.size;
    if (keys.sparse)
        sparseMember(header.type, path, stored);
    else
        skipData(rounded(stored));
    m_metaPending = false;
    m_longName.reset();
    m_localPax = false;
    m_keys.clear();
}

void TarScanner::sparseMember(char type, const std::string& path, std::uint64_t stored) {
    const MemberKeys::Keys& keys = m_keys.keys();
    if (type != '0' && type != '\0')
        damaged("sparse keys on a member that is not a regular file");
    // The compressor takes a path ending in "/" for a folder's.
    if (path.empty() || path.back() == '/')
        damaged("a sparse member without a file name");
    if (mixed(keys))
        damaged("sparse keys that fit no one dialect");
    if (keys.mapRecord || keys.pairRecords) {
        if (!keys.sparseSize)
            damaged("a sparse member without its size");
        if (keys.numBlocks && *keys.numBlocks != keys.map.segments().size())
            damaged("a sparse map of another count than it states");
        if (!keys.map.fits(*keys.sparseSize, stored))
            damaged("a sparse map that does not fit the member");
        skipData(rounded(stored));
        writeLine(keys.mapRecord ? "0.1"sv : "0.0"sv, path, *keys.sparseSize, stored, 0, keys.map);
        return;
    }
    if (keys.major != 1U || keys.minor != 0U)
        damaged("a sparse dialect other than 0.0, 0.1 and 1.0");
    if (!keys.realSize || keys.sparseSize || keys.numBlocks)
        damaged("a sparse member without its size");
    const std::uint64_t dataOffset = readMap(stored);
    writeLine("1.0"sv, path, *keys.realSize, stored, dataOffset, m_dataMap);
}

// Reads the map at the start of a 1.0 member's data, and passes over the rest of the data;
// returns where the segments' data begins.
std::uint64_t TarScanner::readMap(std::uint64_t stored) {
    m_dataMap.clear();
    DecimalReader numbers('\n');
    std::uint64_t wanted = 1; // numbers still to come: the count, then two for each segment
    std::uint64_t taken = 0;
    std::uint64_t offset = 0;
    std::uint64_t read = 0;
    unsigned char block[blockSize];
    while (wanted > 0) {
        if (read >= stored)
            damaged("a sparse map beyond the member's data");
        readBlock(block);
        const auto used =
            static_cast<std::size_t>(std::min<std::uint64_t>(stored - read, blockSize));
        read += blockSize;
        for (std::size_t i = 0; i < used && wanted > 0; ++i) {
            const DecimalReader::Step step = numbers.take(static_cast<char>(block[i]));
            if (step == DecimalReader::Step::Bad)
                damaged("a malformed sparse map");
            if (step == DecimalReader::Step::More)
                continue;
            const std::uint64_t value = numbers.value();
            --wanted;
            if (taken == 0) {
                // Each number takes at least a digit and a newline.
                if (value > TarScanLimits::maxSegments || value > stored / 4)
                    damaged("a sparse map of an absurd count");
                wanted = 2 * value;
            } else if (taken % 2 == 1) {
                offset = value;
            } else if (!m_dataMap.add(offset, value)) {
                damaged("a sparse map whose segments overlap or go back");
            }
            ++taken;
        }
    }
    if (read > stored || !m_dataMap.fits(*m_keys.keys().realSize, stored - read))
        damaged("a sparse map that does not fit the member");
    skipData(rounded(stored) - read);
    return read;
}

void TarScanner::skipData(std::uint64_t bytes) {
    const TarInput::Result result = m_input.skip(bytes);
    if (result != TarInput::Result::Ok)
        stopFor(result);
}

void TarScanner::readBlock(unsigned char* block) {
    const TarInput::Result result = m_input.readBlock(block);
    if (result != TarInput::Result::Ok)
        stopFor(result);
}

void TarScanner::stopFor(TarInput::Result result) const {
    if (result != TarInput::Result::Failed)
        damaged("the stream is cut");
    std::fprintf(stderr, "vondle-tarscan: cannot read the input errno=%d\n", m_input.error());
    throw Stop{TarScanStatus::readFailed};
}

void TarScanner::writeLine(std::string_view dialect, const std::string& path,
                           std::uint64_t realSize, std::uint64_t stored, std::uint64_t dataOffset,
                           const SparseMap& map) {
    const MemberKeys::Keys& keys = m_keys.keys();
    m_pending.append(dialect);
    m_pending.push_back(' ');
    appendHex(m_pending, path);
    m_pending.push_back(' ');
    appendHex(m_pending, keys.name ? *keys.name : path);
    for (const std::uint64_t number :
         {realSize, stored, dataOffset, static_cast<std::uint64_t>(map.segments().size())}) {
        m_pending.push_back(' ');
        appendNumber(m_pending, number);
    }
    for (const SparseMap::Segment& segment : map.segments()) {
        m_pending.push_back(' ');
        appendNumber(m_pending, segment.offset);
        m_pending.push_back(',');
        appendNumber(m_pending, segment.length);
        if (m_pending.size() >= 1 << 16)
            flush();
    }
    m_pending.push_back('\n');
    if (m_pending.size() >= 1 << 16)
        flush();
}

void TarScanner::flush() {
    const char* data = m_pending.data();
    std::size_t left = m_pending.size();
    while (left > 0) {
        const ssize_t written = ::write(m_output, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            std::fprintf(stderr, "vondle-tarscan: cannot write the output errno=%d\n", errno);
            throw Stop{TarScanStatus::writeFailed};
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    m_pending.clear();
}

void TarScanner::damaged(const char* why) const {
    std::fprintf(stderr, "vondle-tarscan: %s (header at byte %llu)\n", why,
                 static_cast<unsigned long long>(m_headerAt));
    throw Stop{TarScanStatus::damaged};
}

} // namespace vondle
