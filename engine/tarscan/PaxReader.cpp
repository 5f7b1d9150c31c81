/*
 * Parses pax records one character at a time through three states: the decimal length, the key up
 * to "=", and the value up to the record's last byte. The length counts the whole record, its own
 * digits included, so m_consumed, raised for every character, tells where the value ends without
 * holding the record. The sink decides for each key whether its value is skipped, kept, streamed
 * or refused. end() is called once for each complete record, and then every counter is reset for
 * the next record.
 */
#include "engine/tarscan/PaxReader.h"

#include "engine/tarscan/TarScanLimits.h"

namespace vondle {

namespace {

// Enough for any record length the pax header may hold (TarScanLimits::maxPaxBytes).
constexpr int maxLengthDigits = 9;

} // namespace

PaxReader::PaxReader(Sink& sink)
    : m_sink(sink) {}

bool PaxReader::feed(const unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (!take(static_cast<char>(data[i])))
            return false;
    }
    return true;
}

bool PaxReader::take(char c) {
    if (c == '\0')
        return false;
    ++m_consumed;
    switch (m_state) {
    case State::Length:
        return takeLength(c);
    case State::Key:
        return takeKey(c);
    case State::Value:
        return takeValue(c);
    }
    return false;
}

bool PaxReader::takeLength(char c) {
    if (c == ' ') {
        // At least one character of key, "=" and the newline must follow.
        if (m_digits == 0 || m_length < m_consumed + 3)
            return false;
        m_state = State::Key;
        m_key.clear();
        return true;
    }
    // Nine digits could reach 999999999, so the limit is checked as each digit is added;
    // "67108865" fails at its last digit, being one above maxPaxBytes.
    if (c < '0' || c > '9' || m_digits == maxLengthDigits)
        return false;
    m_length = m_length * 10 + static_cast<std::uint64_t>(c - '0');
    ++m_digits;
    return m_length <= TarScanLimits::maxPaxBytes;
}

bool PaxReader::takeKey(char c) {
    // The last character of the record is its newline, which cannot come before the "=".
    if (m_consumed >= m_length)
        return false;
    if (c != '=') {
        if (c == '\n' || m_key.size() == TarScanLimits::maxKeyBytes)
            return false;
        m_key.push_back(c);
        return true;
    }
    if (m_key.empty())
        return false;
    m_mode = m_sink.begin(m_key);
    if (m_mode == Sink::Value::Refuse)
        return false;
    m_value.clear();
    m_state = State::Value;
    return true;
}

bool PaxReader::takeValue(char c) {
    // Only the record's final byte reaches this point, and it must be the newline; an earlier
    // newline is part of the value.
    if (m_consumed == m_length) {
        if (c != '\n' || !m_sink.end(m_key, m_value))
            return false;
        // finished() depends on m_digits being zero here, which marks a clean end between records.
        m_state = State::Length;
        m_length = 0;
        m_consumed = 0;
        m_digits = 0;
        return true;
    }
    switch (m_mode) {
    case Sink::Value::Keep:
        if (m_value.size() == TarScanLimits::maxValueBytes)
            return false;
        m_value.push_back(c);
        return true;
    case Sink::Value::Stream:
        return m_sink.stream(c);
    case Sink::Value::Skip:
    case Sink::Value::Refuse:
        return true;
    }
    return false;
}

} // namespace vondle
