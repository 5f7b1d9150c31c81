// The gzip decoder of vondle-decompress on random and mutated streams, checked against zlib's
// decoding of the same bytes. The decoder may report success only for a stream that zlib decodes
// whole (every member's checksum and length right, nothing after the last member), and then must
// have written exactly what zlib decodes: never more than the trailers state. A stream zlib reads
// whole must not be refused. A hang is caught by libFuzzer's timeout.

#include "FuzzCheck.h"

#include "engine/decompressor/DecompressorStatus.h"
#include "engine/decompressor/GzipInflater.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace vondle;
using fuzz::require;

namespace {

// zlib's reading of a gzip stream of one or more members; nothing when any of it is damaged or
// anything follows the last member.
std::optional<std::vector<std::uint8_t>> zlibDecoded(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> chunk(16 * 1024);
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    bool anyMember = false;
    bool whole = size > 0;
    for (;;) {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
        if (status == Z_STREAM_END) {
            anyMember = true;
            inflateReset(&stream);
            if (stream.avail_in == 0)
                break;
            continue;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            whole = false;
            break;
        }
        // All input taken and no output held back: the member is cut short.
        if (stream.avail_in == 0 && stream.avail_out != 0) {
            whole = false;
            break;
        }
    }
    inflateEnd(&stream);
    if (!whole || !anyMember)
        return std::nullopt;
    return out;
}

class MemoryFile {
public:
    MemoryFile()
        : m_fd(::memfd_create("fuzz", 0)) {
        require(m_fd >= 0, "a memory file can be made");
    }
    ~MemoryFile() { ::close(m_fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int fd() const { return m_fd; }

    void fill(const std::uint8_t* data, std::size_t size) {
        require(::ftruncate(m_fd, 0) == 0 && ::lseek(m_fd, 0, SEEK_SET) == 0, "rewind");
        std::size_t done = 0;
        while (done < size) {
            const ssize_t wrote = ::write(m_fd, data + done, size - done);
            require(wrote > 0, "the input can be written");
            done += static_cast<std::size_t>(wrote);
        }
        require(::lseek(m_fd, 0, SEEK_SET) == 0, "rewind");
    }

    std::vector<std::uint8_t> contents() const {
        const off_t size = ::lseek(m_fd, 0, SEEK_END);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        require(::pread(m_fd, bytes.data(), bytes.size(), 0) == size, "the output can be read");
        return bytes;
    }

private:
    int m_fd;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile input;
    static MemoryFile output;
    // One decoder for the whole run, as its buffers are large: each run() is a stream of its own.
    static GzipInflater inflater(input.fd(), output.fd());
    input.fill(data, size);
    output.fill(nullptr, 0);
    const int status = inflater.run();
    require(status == DecompressorStatus::decompressed || status == DecompressorStatus::damaged,
            "a stream in memory is decoded or found damaged");
    const std::optional<std::vector<std::uint8_t>> expected = zlibDecoded(data, size);
    if (status == DecompressorStatus::damaged) {
        require(!expected, "a stream zlib reads whole is not refused");
        return 0;
    }
    require(expected.has_value(), "success only for a stream whose checks all pass");
    require(output.contents() == *expected, "success writes exactly the decoded stream");
    return 0;
}
