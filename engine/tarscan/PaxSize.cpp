/*
 * Keeps only the "size" value and parses it with DecimalReader::whole when its record ends. A
 * later "size" record overwrites an earlier one, and a value that does not parse fails the header.
 */
#include "engine/tarscan/PaxSize.h"

#include "engine/tarscan/DecimalReader.h"

namespace vondle {

namespace {

constexpr std::string_view sizeKey = "size";

} // namespace

PaxReader::Sink::Value PaxSize::begin(std::string_view key) {
    return key == sizeKey ? Value::Keep : Value::Skip;
}

bool PaxSize::end(std::string_view key, std::string_view kept) {
    if (key != sizeKey)
        return true;
    m_size = DecimalReader::whole(kept);
    return m_size.has_value();
}

} // namespace vondle
