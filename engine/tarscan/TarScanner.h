#pragma once

#include "engine/tarscan/MemberKeys.h"
#include "engine/tarscan/TarWalk.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vondle {

// Walks the headers of a TAR stream as TarWalk does and writes one line for every member whose
// pax header makes it sparse. Of a member's data it reads only the map at the start of a 1.0
// member. The line, fields separated by one space:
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
//
// Whatever could make it misjudge a member's name, size or map is damage: a second long name or
// pax header for one member, a malformed long name, sparse keys in a global header, a global
// header among a member's headers.
class TarScanner final : public TarWalk {
public:
    TarScanner(int input, int output);

private:
    void extension(const Header& header) override;
    void member(const Header& header) override;
    void finish() override;

    void readLongName(std::uint64_t size);
    void sparseMember(char type, const std::string& path, std::uint64_t stored);
    std::uint64_t readMap(std::uint64_t stored);
    void writeLine(std::string_view dialect, const std::string& path, std::uint64_t realSize,
                   std::uint64_t stored, std::uint64_t dataOffset, const SparseMap& map);
    void handOver();

    std::string m_line; // a line not yet handed to the output
    // What the headers before a member gave it.
    std::optional<std::string> m_longName;
    bool m_localPax = false;
    MemberKeys m_keys;
    SparseMap m_dataMap; // the map a 1.0 member keeps in its data
};

} // namespace vondle
