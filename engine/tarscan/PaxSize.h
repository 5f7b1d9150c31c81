#pragma once

#include "engine/tarscan/PaxReader.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vondle {

// The one thing a member's local pax header says that decides where the next header lies: the
// "size" the compressor takes in place of the header's, the last one when it is given twice, as
// the compressor takes it. A size that is not plain decimal is malformed.
class PaxSize final : public PaxReader::Sink {
public:
    std::optional<std::uint64_t> size() const { return m_size; }
    void clear() { m_size.reset(); }

    Value begin(std::string_view key) override;
    bool stream(char) override { return true; }
    bool end(std::string_view key, std::string_view kept) override;

private:
    std::optional<std::uint64_t> m_size;
};

} // namespace vondle
