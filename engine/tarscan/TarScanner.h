#pragma once

#include "engine/tarscan/MemberKeys.h"
#include "engine/tarscan/TarInput.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vondle {

// Walks the headers of a TAR stream as the compressor does (ustar name and prefix, GNU long
// names, pax records, base-256 sizes, data passed over by its size rounded up to 512) and writes
// one line for every member whose pax header makes it sparse. Of a member's data it reads only
// the map at the start of a 1.0 member. The line, fields separated by one space:
//
//   DIALECT PATH REAL-PATH REAL-SIZE STORED-SIZE DATA-OFFSET COUNT [OFFSET,LENGTH ...]
//
// DIALECT is 0.0, 0.1 or 1.0. PATH is the member's path as the compressor lists it (the pax
// "path", else the GNU long name, else prefix/name; a leading "./" and inner "." or empty pieces
// kept, as the listing keeps them, though the compressor writes the file without them), and
// REAL-PATH is GNU.sparse.name, else PATH; both are the bytes in lowercase hexadecimal, never
// empty. REAL-SIZE is the file's real size, STORED-SIZE the bytes the compressor writes for it,
// DATA-OFFSET where in those bytes the segments' data begins (past the map blocks of 1.0, else
// 0), COUNT the number of segments that follow. Numbers are decimal, at most INT64_MAX. The
// segments ascend without overlapping, end within REAL-SIZE, and their lengths add up to
// STORED-SIZE less DATA-OFFSET; each one's data follows the last one's in the stored bytes.
class TarScanner {
public:
    TarScanner(int input, int output);

    // One of TarScanStatus.
    int run();

private:
    struct Header {
        char type = 0;
        std::uint64_t size = 0;
        std::string name; // prefix/name, as the compressor builds it
    };

    void scan();
    std::optional<Header> nextHeader();
    void readExtensions();
    void readLongName(std::uint64_t size);
    void readPax(std::uint64_t size, PaxReader::Sink& sink);
    void member(const Header& header);
    void sparseMember(char type, const std::string& path, std::uint64_t stored);
    std::uint64_t readMap(std::uint64_t stored);
    void skipData(std::uint64_t bytes);
    void readBlock(unsigned char* block);
    [[noreturn]] void stopFor(TarInput::Result result) const;
    void writeLine(std::string_view dialect, const std::string& path, std::uint64_t realSize,
                   std::uint64_t stored, std::uint64_t dataOffset, const SparseMap& map);
    void flush();
    [[noreturn]] void damaged(const char* why) const;

    TarInput m_input;
    const int m_output;
    std::string m_pending; // output not yet written
    std::uint64_t m_headerAt = 0;
    // What the headers before a member gave it.
    bool m_metaPending = false;
    std::optional<std::string> m_longName;
    bool m_localPax = false;
    MemberKeys m_keys;
    SparseMap m_dataMap; // the map a 1.0 member keeps in its data
};

} // namespace vondle
