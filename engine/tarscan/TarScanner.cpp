/*
 * Walks the archive through TarWalk and writes one line for each sparse member, passing over the
 * data of every other member. The extension headers before a member are collected into m_longName,
 * m_localPax and m_keys. member() uses them and then clears them, so each member sees only its own
 * headers. The 0.0 and 0.1 sparse maps come from the pax keys, and readMap() reads a 1.0 map from
 * the start of the member's data. Each failed check calls damaged() with its reason.
 */
#include "engine/tarscan/TarScanner.h"

#include "engine/tarscan/TarScanLimits.h"
#include "engine/tarscan/TarScanStatus.h"

#include <algorithm>
#include <cstdio>

namespace vondle {

namespace {

using namespace std::string_view_literals;

constexpr std::size_t blockSize = TarInput::blockSize;
// The scanner's lines go out in pieces of about this size.
constexpr std::size_t outputPiece = 64 * 1024;

void appendHex(std::string& out, std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Each byte becomes two lowercase hex digits, high nibble first, so a path with spaces or
        // newlines stays one field; "a/" gives "612f".
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0xf]);
    }
}

void appendNumber(std::string& out, std::uint64_t value) {
    // 24 characters hold the 20 digits of the largest 64-bit value and the terminator.
    char text[24];
    const int length =
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    out.append(text, static_cast<std::size_t>(length));
}

// The local header's GNU sparse keys do not fit any one dialect.
bool mixed(const MemberKeys::Keys& keys) {
    // Three dialects are counted: 1.0 keys, a 0.1 map record, and 0.0 offset and length records.
    // Having none also counts as mixed, as for a member whose only sparse key is GNU.sparse.size.
    const int dialects = (keys.major || keys.minor || keys.realSize ? 1 : 0) +
                         (keys.mapRecord ? 1 : 0) + (keys.pairRecords ? 1 : 0);
    return dialects != 1;
}

// A global header applies to every member for some readers and to none for the compressor: a
// sparse key there would make them disagree on the bytes of every member.
class GlobalKeys final : public PaxReader::Sink {
public:
    Value begin(std::string_view key) override {
        // A sparse key refuses the whole global header; every other key is skipped unread.
        return key.starts_with("GNU.sparse."sv) ? Value::Refuse : Value::Skip;
    }
    bool stream(char) override { return true; }
    bool end(std::string_view, std::string_view) override { return true; }
};

} // namespace

TarScanner::TarScanner(int input, int output)
    : TarWalk(input, output, TarInput::defaultBufferSize, outputPiece) {}

void TarScanner::extension(const Header& header) {
    switch (header.type) {
    case 'L':
        readLongName(header.size);
        break;
    case 'K':
        skipData(rounded(header.size));
        break;
    case 'x':
    case 'X':
        // m_localPax stays set until member() clears it, so a second 'x' or 'X' before one member
        // is damage.
        if (m_localPax)
            damaged("a second pax header for one member");
        m_localPax = true;
        readPax(header.size, m_keys);
        if (!m_keys.complete())
            damaged("a sparse offset without its length");
        break;
    default: // 'g'
    {
        if (pending())
            damaged("a global pax header inside a member's headers");
        // The global header is read only so that sparse keys in it are refused; nothing from it is
        // kept.
        GlobalKeys global;
        readPax(header.size, global);
        break;
    }
    }
}

// writeLine has already handed over every line, so only what is still buffered is flushed here.
void TarScanner::finish() {
    flush();
}

// A GNU long name: the name and one zero byte, exactly filling its size.
void TarScanner::readLongName(std::uint64_t size) {
    if (m_longName)
        damaged("a second long name for one member");
    // The size must hold at least one name byte and the zero; a size of 1 could hold only the
    // zero.
    if (size < 2 || size > TarScanLimits::maxLongNameBytes)
        damaged("a long name of a malformed size");
    std::string data;
    unsigned char block[blockSize];
    for (std::uint64_t left = size; left > 0;) {
        readBlock(block);
        // Only the first `left` bytes of the last block belong to the name; with size 100, the 412
        // bytes after them must all be zero.
        const std::size_t used = static_cast<std::size_t>(std::min<std::uint64_t>(left, blockSize));
        if (!allZero(block + used, blockSize - used))
            damaged("a long name followed by garbage");
        data.append(reinterpret_cast<const char*>(block), used);
        left -= used;
    }
    // The one zero byte must be the last byte: "ab\0" passes, and "a\0b\0" fails the find().
    if (data.back() != 0 || data.find('\0') != data.size() - 1)
        damaged("a malformed long name");
    data.pop_back();
    m_longName = std::move(data);
}

void TarScanner::member(const Header& header) {
    const MemberKeys::Keys& keys = m_keys.keys();
    // A pax path takes precedence over a GNU long name, which takes precedence over the header's
    // own name.
    const std::string& path = keys.path ? *keys.path : m_longName ? *m_longName : header.name;
    const std::uint64_t stored = storedBytes(header, keys.size);
    if (keys.sparse)
        sparseMember(header.type, path, stored);
    else
        skipData(rounded(stored));
    // These are cleared after every member, sparse or not, so no key carries over to the next
    // member.
    m_longName.reset();
    m_localPax = false;
    m_keys.clear();
}

void TarScanner::sparseMember(char type, const std::string& path, std::uint64_t stored) {
    const MemberKeys::Keys& keys = m_keys.keys();
    // '\0' is the old tar type of a regular file.
    if (type != '0' && type != '\0')
        damaged("sparse keys on a member that is not a regular file");
    // The compressor takes a path ending in "/" for a folder's.
    if (path.empty() || path.back() == '/')
        damaged("a sparse member without a file name");
    if (mixed(keys))
        damaged("sparse keys that fit no one dialect");
    // 0.0 and 0.1 give the map in the pax keys, so the data is passed over unread and the line's
    // data offset is 0.
    if (keys.mapRecord || keys.pairRecords) {
        if (!keys.sparseSize)
            damaged("a sparse member without its size");
        if (keys.numBlocks && *keys.numBlocks != keys.map.segments().size())
            damaged("a sparse map of another count than it states");
        // Segments 0,10 and 100,5 need exactly 15 stored bytes and a size of at least 105.
        if (!keys.map.fits(*keys.sparseSize, stored))
            damaged("a sparse map that does not fit the member");
        skipData(rounded(stored));
        writeLine(keys.mapRecord ? "0.1"sv : "0.0"sv, path, *keys.sparseSize, stored, 0, keys.map);
        return;
    }
    // A missing major or minor compares unequal to 1 or 0, so 1.0 needs both keys.
    if (keys.major != 1U || keys.minor != 0U)
        damaged("a sparse dialect other than 0.0, 0.1 and 1.0");
    // 1.0 takes realsize; the 0.x keys size and numblocks beside it are damage.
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
    // wanted starts at one for the count and becomes twice the count once the count is read.
    std::uint64_t wanted = 1; // numbers still to come: the count, then two for each segment
    std::uint64_t taken = 0;
    std::uint64_t offset = 0;
    std::uint64_t read = 0;
    unsigned char block[blockSize];
    while (wanted > 0) {
        // This is checked before each block, so the map cannot take more blocks than the stored
        // data has.
        if (read >= stored)
            damaged("a sparse map beyond the member's data");
        readBlock(block);
        const auto used =
            static_cast<std::size_t>(std::min<std::uint64_t>(stored - read, blockSize));
        // read counts whole blocks, so the segments' data begins on a block boundary; a map of 30
        // characters gives a read of 512.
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
                // A count of zero sets wanted to zero, which ends the loop with an empty map.
                wanted = 2 * value;
            } else if (taken % 2 == 1) {
                // Values 1, 3, 5 and so on are offsets, held until the length that follows each
                // one.
                offset = value;
            } else if (!m_dataMap.add(offset, value)) {
                damaged("a sparse map whose segments overlap or go back");
            }
            ++taken;
        }
    }
    // read exceeds stored only when the map reaches into a partial last block; with stored 600, a
    // map that runs into the second block gives a read of 1024. That check comes first, so stored
    // - read cannot wrap around.
    if (read > stored || !m_dataMap.fits(*m_keys.keys().realSize, stored - read))
        damaged("a sparse map that does not fit the member");
    // This passes over the rest of the member's blocks after the ones readMap read.
    skipData(rounded(stored) - read);
    return read;
}

void TarScanner::writeLine(std::string_view dialect, const std::string& path,
                           std::uint64_t realSize, std::uint64_t stored, std::uint64_t dataOffset,
                           const SparseMap& map) {
    const MemberKeys::Keys& keys = m_keys.keys();
    // A line holds the dialect, the hex path, the hex GNU.sparse.name (or the path when none is
    // given), the real size, the stored bytes, the data offset, the segment count and the
    // offset,length pairs, separated by spaces and ending in a newline.
    m_line.append(dialect);
    m_line.push_back(' ');
    appendHex(m_line, path);
    m_line.push_back(' ');
    appendHex(m_line, keys.name ? *keys.name : path);
    for (const std::uint64_t number :
         {realSize, stored, dataOffset, static_cast<std::uint64_t>(map.segments().size())}) {
        m_line.push_back(' ');
        appendNumber(m_line, number);
    }
    for (const SparseMap::Segment& segment : map.segments()) {
        m_line.push_back(' ');
        appendNumber(m_line, segment.offset);
        m_line.push_back(',');
        appendNumber(m_line, segment.length);
        // A line is handed over in pieces once about outputPiece bytes have gathered, so a map of
        // up to maxSegments never builds the whole line in memory.
        if (m_line.size() >= outputPiece)
            handOver();
    }
    m_line.push_back('\n');
    // Every line ends with a hand-over, so m_line is empty between members.
    handOver();
}

// A line of many segments goes out in pieces rather than whole.
void TarScanner::handOver() {
    write(m_line.data(), m_line.size());
    m_line.clear();
}

} // namespace vondle
