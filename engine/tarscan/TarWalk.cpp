/*
 * Reads a TAR stream block by block, checks each header's checksum, decodes its size (octal or GNU
 * base-256) and builds its name from the ustar prefix and name, then hands it to the deriving mode
 * as either an extension or a member. run() drives walk() and then finish(). Any read failure,
 * write failure or damage prints its reason to stderr and throws a Stop holding a status, which
 * run() returns. m_metaPending records that non-global extension headers are waiting for their
 * member, so a stream that ends right after them is damage. m_headerAt keeps each header's offset
 * for the damage message.
 */
#include "engine/tarscan/TarWalk.h"

#include "engine/tarscan/TarScanLimits.h"
#include "engine/tarscan/TarScanStatus.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vondle {

namespace {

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

// How the walk ends early: the status, its reason already told.
struct Stop {
    int status;
};

std::string fieldText(const unsigned char* field, std::size_t size) {
    const auto* end = std::find(field, field + size, 0);
    return std::string(reinterpret_cast<const char*>(field), static_cast<std::size_t>(end - field));
}

// An octal field as the compressor reads it: leading spaces, octal digits, then a space or a
// zero byte or the field's end; nothing but spaces is empty.
std::optional<std::uint64_t> octal(const unsigned char* field, std::size_t size, bool allowEmpty) {
    // Example: "  0000012 " skips two spaces, reads octal 12 as 10 and stops at the space; a field
    // of only spaces reaches i == size and reads as empty.
    std::size_t i = 0;
    while (i < size && field[i] == ' ')
        ++i;
    if (i == size || field[i] == 0)
        return allowEmpty ? std::optional<std::uint64_t>(0) : std::nullopt;
    std::uint64_t value = 0;
    for (; i < size && field[i] >= '0' && field[i] <= '7'; ++i)
        value = value * 8 + static_cast<std::uint64_t>(field[i] - '0');
    // A byte after the digits other than a space or zero byte, such as '8' or a letter, makes the
    // whole field malformed.
    if (i < size && field[i] != ' ' && field[i] != 0)
        return std::nullopt;
    return value;
}

// The size field: octal, or the GNU base-256 form the compressor reads (0x80, three zeros, and a
// big-endian 64-bit number).
std::optional<std::uint64_t> sizeField(const unsigned char* field) {
    // High bit clear means octal; allowEmpty is true here, so an all-space size reads as 0.
    if ((field[0] & 0x80) == 0)
        return octal(field, sizeBytes, true);
    // Only the exact 0x80 000000 lead is taken, so the value always fits the last eight bytes.
    // Example: bytes 4..11 = 00 00 00 01 00 00 00 00 give 2^32.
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
        // The checksum field counts as eight spaces. A byte 0xE9 adds 233 to sum but -23 to
        // signedSum, and either total is accepted.
        const bool inField = i >= checksumAt && i < checksumAt + checksumBytes;
        const unsigned char byte = inField ? ' ' : block[i];
        sum += byte;
        signedSum += static_cast<signed char>(byte);
    }
    return *stored == sum || static_cast<std::int64_t>(*stored) == signedSum;
}

bool isExtension(char type) {
    return type == 'L' || type == 'K' || type == 'x' || type == 'X' || type == 'g';
}

} // namespace

TarWalk::TarWalk(int input, int output, std::size_t inputBuffer, std::size_t outputBuffer)
    : m_input(input, inputBuffer)
    , m_output(output, outputBuffer) {}

// finish() runs only if walk() returns normally; a Stop thrown by either is turned into its status
// here.
int TarWalk::run() {
    try {
        walk();
        finish();
    } catch (const Stop& stop) {
        return stop.status;
    }
    return TarScanStatus::scanned;
}

void TarWalk::walk() {
    for (;;) {
        const std::optional<Header> header = nextHeader();
        if (!header)
            return;
        if (isExtension(header->type)) {
            extension(*header);
            // A global header belongs to no member.
            m_metaPending = m_metaPending || header->type != 'g';
        } else {
            member(*header);
            m_metaPending = false;
        }
    }
}

// The next header, or nothing at the end of the stream or at its end-of-archive blocks; the
// compressor stops at the first block of zeros.
std::optional<TarWalk::Header> TarWalk::nextHeader() {
    m_headerAt = m_input.position();
    unsigned char block[blockSize];
    const TarInput::Result result = m_input.readBlock(block);
    // An all-zero block ends the walk even if more data follows it; extension headers left without
    // a member at that point are damage.
    if (result == TarInput::Result::Ended ||
        (result == TarInput::Result::Ok && allZero(block, blockSize))) {
        if (m_metaPending)
            damaged("headers without their member at the end");
        return std::nullopt;
    }
    // Any other result is a cut or failed read, and stopFor() throws.
    if (result != TarInput::Result::Ok)
        stopFor(result);
    if (!checksumMatches(block))
        damaged("a header with a wrong checksum");
    Header header;
    header.type = static_cast<char>(block[typeAt]);
    const std::optional<std::uint64_t> size = sizeField(block + sizeAt);
    // This bound also covers the octal form, which sizeField() does not limit.
    if (!size || *size > TarScanLimits::maxNumber)
        damaged("a header with a malformed size");
    header.size = *size;
    header.name = fieldText(block + nameAt, nameBytes);
    const bool ustar = std::memcmp(block + magicAt, "ustar", 5) == 0;
    // An 'L' header keeps its bare name field.
    if (ustar && block[prefixAt] != 0 && header.type != 'L')
        header.name = fieldText(block + prefixAt, prefixBytes) + '/' + header.name;
    // The mode sees the header before the 'S' extension blocks are consumed.
    headerRead(header);
    // The flag must be 0 or 1. The extension blocks are read and discarded here, so member()
    // starts at the data after them.
    if (header.type == 'S' && block[extendedAt] != 0) {
        if (block[extendedAt] != 1)
            damaged("a malformed sparse header");
        readExtensions();
    }
    return header;
}

void TarWalk::readExtensions() {
    unsigned char block[blockSize];
    do {
        // Each block's own flag at byte 504 must be 0 or 1, and the loop stops at the first 0.
        readBlock(block);
        if (block[extensionExtendedAt] > 1)
            damaged("a malformed sparse extension header");
    } while (block[extensionExtendedAt] != 0);
}

std::uint64_t TarWalk::storedBytes(const Header& header, std::optional<std::uint64_t> paxSize) {
    if (paxSize)
        return *paxSize;
    // A '1' or '5' header with size 100 gives 0 bytes; a pax size always takes precedence.
    return header.type == '1' || header.type == '5' ? 0 : header.size;
}

bool TarWalk::allZero(const unsigned char* data, std::size_t size) {
    return std::all_of(data, data + size, [](unsigned char byte) { return byte == 0; });
}

std::uint64_t TarWalk::rounded(std::uint64_t bytes) {
    // Example: 1 and 512 both give 512, 513 gives 1024, and 0 stays 0.
    return (bytes + blockSize - 1) / blockSize * blockSize;
}

void TarWalk::readPax(std::uint64_t size, PaxReader::Sink& sink) {
    // Example: a size of 700 feeds 512 bytes from the first block and 188 from the second, whose
    // remaining 324 bytes must all be zero.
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

void TarWalk::skipData(std::uint64_t bytes) {
    const TarInput::Result result = m_input.skip(bytes);
    if (result != TarInput::Result::Ok)
        stopFor(result);
}

void TarWalk::readBlock(unsigned char* block) {
    const TarInput::Result result = m_input.readBlock(block);
    if (result != TarInput::Result::Ok)
        stopFor(result);
}

void TarWalk::write(const void* data, std::size_t size) {
    if (!m_output.append(data, size))
        cannotWrite();
}

void TarWalk::flush() {
    if (!m_output.flush())
        cannotWrite();
}

void TarWalk::stopFor(TarInput::Result result) const {
    // Anything but Failed means the stream ended early, which counts as damage; only Failed
    // reports errno and the read-failure status.
    if (result != TarInput::Result::Failed)
        damaged("the stream is cut");
    std::fprintf(stderr, "vondle-tarscan: cannot read the input errno=%d\n", m_input.error());
    throw Stop{TarScanStatus::readFailed};
}

void TarWalk::cannotWrite() const {
    std::fprintf(stderr, "vondle-tarscan: cannot write the output errno=%d\n", m_output.error());
    throw Stop{TarScanStatus::writeFailed};
}

void TarWalk::damaged(const char* why) const {
    std::fprintf(stderr, "vondle-tarscan: %s (header at byte %llu)\n", why,
                 static_cast<unsigned long long>(m_headerAt));
    throw Stop{TarScanStatus::damaged};
}

} // namespace vondle
