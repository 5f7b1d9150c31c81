#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vondle {

// Unsigned decimal numbers, each ended by one separator, read a character at a time as the text
// arrives: the maps of sparse members, which may be larger than anything worth holding whole.
class DecimalReader {
public:
    enum class Step {
        More,   // the character was taken; no number is complete yet
        Number, // the character ended a number, which value() holds
        Bad,    // not a digit or the separator, an empty number, or beyond maxNumber
    };

    explicit DecimalReader(char separator);

    // The whole text as one number: digits only, not empty, at most maxNumber.
    static std::optional<std::uint64_t> whole(std::string_view text);

    Step take(char c);
    // The text ended: Number when a last number was pending, More when the text was empty, Bad
    // when it ended with a separator.
    Step finish();
    std::uint64_t value() const { return m_value; }

private:
    char m_separator;
    std::uint64_t m_pending = 0;
    int m_digits = 0;
    bool m_afterSeparator = false;
    std::uint64_t m_value = 0;
};

} // namespace vondle
