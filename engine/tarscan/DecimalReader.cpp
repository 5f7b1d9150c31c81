/*
 * An incremental decimal parser. take accumulates digits into a pending value with an overflow
 * check and publishes it to value() when the separator arrives. finish closes the last number, and
 * whole runs the same reader over a complete string.
 */
#include "engine/tarscan/DecimalReader.h"

#include "engine/tarscan/TarScanLimits.h"

namespace vondle {

DecimalReader::DecimalReader(char separator)
    : m_separator(separator) {}

std::optional<std::uint64_t> DecimalReader::whole(std::string_view text) {
    DecimalReader reader('\n');
    for (const char c : text) {
        // Only More is accepted per character, so a newline inside the text is refused.
        if (reader.take(c) != Step::More)
            return std::nullopt;
    }
    if (reader.finish() != Step::Number)
        return std::nullopt;
    return reader.value();
}

DecimalReader::Step DecimalReader::take(char c) {
    if (c == m_separator) {
        if (m_digits == 0)
            return Step::Bad;
        m_value = m_pending;
        m_pending = 0;
        m_digits = 0;
        m_afterSeparator = true;
        return Step::Number;
    }
    if (c < '0' || c > '9')
        return Step::Bad;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // The test comes before multiplying: pending × 10 + digit stays within maxNumber exactly when
    // pending ≤ (maxNumber − digit) / 10 in integer division, so nothing can wrap.
    if (m_pending > (TarScanLimits::maxNumber - digit) / 10)
        return Step::Bad;
    m_pending = m_pending * 10 + digit;
    ++m_digits;
    m_afterSeparator = false;
    return Step::More;
}

DecimalReader::Step DecimalReader::finish() {
    if (m_digits > 0)
        return take(m_separator);
    return m_afterSeparator ? Step::Bad : Step::More;
}

} // namespace vondle
