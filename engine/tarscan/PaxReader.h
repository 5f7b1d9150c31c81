#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vondle {

// The records of one pax header ("LENGTH KEY=VALUE\n" one after another), read as the data
// arrives, so that a large header (a sparse map of many segments) is never held whole. Anything
// the compressor would not parse as a record is malformed: a length that is not decimal or does
// not end at a newline, a record without "=", an empty key, a zero byte anywhere.
class PaxReader {
public:
    // Told about each record as it is read; any false return makes the header malformed.
    class Sink {
    public:
        enum class Value {
            Skip,   // not needed
            Keep,   // handed whole to end(), up to TarScanLimits::maxValueBytes
            Stream, // handed to stream() a character at a time
            Refuse, // the key makes the header malformed
        };
        virtual Value begin(std::string_view key) = 0;
        virtual bool stream(char c) = 0;
        virtual bool end(std::string_view key, std::string_view kept) = 0;

    protected:
        ~Sink() = default;
    };

    explicit PaxReader(Sink& sink);

    // False once the records are malformed.
    bool feed(const unsigned char* data, std::size_t size);
    // Whether the data ended between two records.
    bool finished() const { return m_state == State::Length && m_digits == 0; }

private:
    enum class State { Length, Key, Value };

    bool take(char c);
    bool takeLength(char c);
    bool takeKey(char c);
    bool takeValue(char c);

    Sink& m_sink;
    State m_state = State::Length;
    std::uint64_t m_length = 0;   // the record's own length, its digits included
    std::uint64_t m_consumed = 0; // of the record, this character included
    int m_digits = 0;
    std::string m_key;
    std::string m_value;
    Sink::Value m_mode = Sink::Value::Skip;
};

} // namespace vondle
