/*
 * Gathers the pax keys of one tar member as a PaxReader sink. begin decides, key by key, whether a
 * value is kept, streamed, skipped or refused; stream feeds the GNU.sparse.map value through a
 * comma-separated DecimalReader; end stores kept values. Sparse numbers from the map record or
 * from offset and numbytes records all pass through mapNumber. It pairs each offset with the next
 * length before adding the pair to the map. m_offset holds an offset still waiting for its length,
 * so complete() tells whether every offset found one. clear resets the keys and that pending
 * offset for the next member.
 */
#include "engine/tarscan/MemberKeys.h"

#include "engine/tarscan/TarScanLimits.h"

namespace vondle {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view sparsePrefix = "GNU.sparse."sv;

bool setNumber(std::optional<std::uint64_t>& field, std::string_view text) {
    field = DecimalReader::whole(text);
    return field.has_value();
}

// The keys that a header may give once, each with its kept value.
bool isSingle(std::string_view key) {
    return key == "path"sv || key == "size"sv || key == "GNU.sparse.major"sv ||
           key == "GNU.sparse.minor"sv || key == "GNU.sparse.realsize"sv ||
           key == "GNU.sparse.size"sv || key == "GNU.sparse.numblocks"sv ||
           key == "GNU.sparse.name"sv;
}

} // namespace

MemberKeys::MemberKeys()
    : m_mapNumbers(',') {}

bool MemberKeys::complete() const {
    return !m_offset.has_value();
}

void MemberKeys::clear() {
    m_keys = Keys();
    m_offset.reset();
}

PaxReader::Sink::Value MemberKeys::begin(std::string_view key) {
    const bool sparse = key.starts_with(sparsePrefix);
    // Any key with the GNU.sparse. prefix marks the member sparse, even one that is refused below.
    m_keys.sparse = m_keys.sparse || sparse;
    if (key == "GNU.sparse.map"sv) {
        // Only one map record is allowed per member; a second one is refused.
        if (m_keys.mapRecord)
            return Value::Refuse;
        m_keys.mapRecord = true;
        // A fresh reader, so digits left from an earlier map cannot run into this one.
        m_mapNumbers = DecimalReader(',');
        return Value::Stream;
    }
    if (key == "GNU.sparse.offset"sv || key == "GNU.sparse.numbytes"sv) {
        m_keys.pairRecords = true;
        // Offset and length records repeat once per segment, so they are never refused as
        // duplicates here; endSparse checks that they alternate.
        return Value::Keep;
    }
    if (!isSingle(key))
        return sparse ? Value::Refuse : Value::Skip;
    // Every single key is kept by end() before the next record begins, so a second one finds
    // the first.
    const bool given = (key == "path"sv && m_keys.path) || (key == "size"sv && m_keys.size) ||
                       (key == "GNU.sparse.major"sv && m_keys.major) ||
                       (key == "GNU.sparse.minor"sv && m_keys.minor) ||
                       (key == "GNU.sparse.realsize"sv && m_keys.realSize) ||
                       (key == "GNU.sparse.size"sv && m_keys.sparseSize) ||
                       (key == "GNU.sparse.numblocks"sv && m_keys.numBlocks) ||
                       (key == "GNU.sparse.name"sv && m_keys.name);
    return given ? Value::Refuse : Value::Keep;
}

bool MemberKeys::stream(char c) {
    const DecimalReader::Step step = m_mapNumbers.take(c);
    if (step == DecimalReader::Step::Bad)
        return false;
    // Each completed number goes straight to mapNumber, so the map fills while the value is still
    // arriving.
    return step == DecimalReader::Step::More || mapNumber(m_mapNumbers.value());
}

bool MemberKeys::end(std::string_view key, std::string_view kept) {
    if (key == "path"sv) {
        m_keys.path = std::string(kept);
        return true;
    }
    if (key == "size"sv)
        return setNumber(m_keys.size, kept);
    if (key.starts_with(sparsePrefix))
        return endSparse(key, kept);
    return true;
}

bool MemberKeys::endSparse(std::string_view key, std::string_view kept) {
    if (key == "GNU.sparse.map"sv) {
        const DecimalReader::Step last = m_mapNumbers.finish();
        // finish publishes a last number that has no trailing comma. "0,512,4096,512" gives two
        // pairs. "0,512,4096" leaves 4096 pending, so complete() fails. A trailing comma is Bad.
        if (last == DecimalReader::Step::Bad ||
            (last == DecimalReader::Step::Number && !mapNumber(m_mapNumbers.value())))
            return false;
        // An odd count of numbers leaves an offset without its length.
        return complete();
    }
    if (key == "GNU.sparse.offset"sv || key == "GNU.sparse.numbytes"sv) {
        // Offsets and lengths alternate, an offset first.
        if ((key == "GNU.sparse.offset"sv) == m_offset.has_value())
            return false;
        const std::optional<std::uint64_t> value = DecimalReader::whole(kept);
        return value && mapNumber(*value);
    }
    if (key == "GNU.sparse.name"sv) {
        m_keys.name = std::string(kept);
        // An empty sparse name is kept but refused.
        return !kept.empty();
    }
    if (key == "GNU.sparse.numblocks"sv)
        return setNumber(m_keys.numBlocks, kept) && *m_keys.numBlocks <= TarScanLimits::maxSegments;
    if (key == "GNU.sparse.major"sv)
        return setNumber(m_keys.major, kept);
    if (key == "GNU.sparse.minor"sv)
        return setNumber(m_keys.minor, kept);
    if (key == "GNU.sparse.realsize"sv)
        return setNumber(m_keys.realSize, kept);
    // Among the keys with this prefix that begin lets through, only GNU.sparse.size is left.
    return setNumber(m_keys.sparseSize, kept);
}

bool MemberKeys::mapNumber(std::uint64_t value) {
    if (!m_offset) {
        m_offset = value;
        return true;
    }
    const std::uint64_t offset = *m_offset;
    // The pending offset is cleared before the pair is handed on, so m_offset only ever holds an
    // offset still waiting for its length.
    m_offset.reset();
    return m_keys.map.add(offset, value);
}

} // namespace vondle
