#pragma once

#include "engine/tarscan/DecimalReader.h"
#include "engine/tarscan/PaxReader.h"
#include "engine/tarscan/SparseMap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vondle {

// What the local pax header of one member says that the scan needs: the "path" and "size" the
// compressor takes from it, and every "GNU.sparse." key. A key the scan needs given twice, an
// unknown sparse key, a number that is not plain decimal and a map whose numbers do not pair
// up are malformed.
class MemberKeys final : public PaxReader::Sink {
public:
    struct Keys {
        std::optional<std::string> path;
        std::optional<std::uint64_t> size;
        bool sparse = false; // any "GNU.sparse." key was given
        std::optional<std::uint64_t> major;
        std::optional<std::uint64_t> minor;
        std::optional<std::uint64_t> realSize;   // GNU.sparse.realsize (1.0)
        std::optional<std::uint64_t> sparseSize; // GNU.sparse.size (0.0, 0.1)
        std::optional<std::uint64_t> numBlocks;
        std::optional<std::string> name;
        bool mapRecord = false;   // GNU.sparse.map (0.1)
        bool pairRecords = false; // GNU.sparse.offset and GNU.sparse.numbytes (0.0)
        SparseMap map;
    };

    MemberKeys();

    const Keys& keys() const { return m_keys; }
    // False when the header ended with an offset that has no length.
    bool complete() const;
    void clear();

    Value begin(std::string_view key) override;
    bool stream(char c) override;
    bool end(std::string_view key, std::string_view kept) override;

private:
    bool endSparse(std::string_view key, std::string_view kept);
    bool mapNumber(std::uint64_t number);

    Keys m_keys;
    std::optional<std::uint64_t> m_offset; // an offset waiting for its length
    DecimalReader m_mapNumbers;
};

} // namespace vondle
