#include "engine/decompressor/LzipDecoder.h"

#include "engine/decompressor/DecompressorStatus.h"
#include "engine/files/FdIo.h"

#include <lzma.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vondle {

namespace {

// Large enough that the pipe's reader is woken rarely, small enough to stay in the caches.
constexpr std::size_t inputChunk = 1 << 20;
constexpr std::size_t outputChunk = 1 << 20;

int failedWith(int status, const char* what) {
    std::fprintf(stderr, "vondle-decompress: %s errno=%d\n", what, errno);
    return status;
}

int damaged(const char* why) {
    std::fprintf(stderr, "vondle-decompress: %s\n", why);
    return DecompressorStatus::damaged;
}

// What a refusal of liblzma's means: only a lack of memory is no fault of the input's.
int refused(lzma_ret result, bool anyMember) {
    if (result == LZMA_MEM_ERROR) {
        std::fprintf(stderr, "vondle-decompress: not enough memory for the member's dictionary\n");
        return DecompressorStatus::outOfMemory;
    }
    return damaged(anyMember ? "damaged member, or data after the last member"
                             : "damaged, or not lzip");
}

// Reads what is there, up to the buffer's size: 0 at the end, -1 on an error.
ssize_t readSome(int fd, std::vector<std::uint8_t>& buffer) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

struct StreamEnd {
    void operator()(lzma_stream* stream) const {
        lzma_end(stream);
        delete stream;
    }
};
using Stream = std::unique_ptr<lzma_stream, StreamEnd>;

// A new member begins where the last one ended, with the input that is left. Without
// LZMA_CONCATENATED the decoder stops at the member's end, so what follows is judged here: with
// that flag, liblzma takes anything after a member for data that may be ignored.
lzma_ret beginMember(lzma_stream& stream) {
    const std::uint8_t* const next = stream.next_in;
    const std::size_t available = stream.avail_in;
    const lzma_ret result = lzma_lzip_decoder(&stream, UINT64_MAX, 0);
    stream.next_in = next;
    stream.avail_in = available;
    return result;
}

} // namespace

LzipDecoder::LzipDecoder(int input, int output)
    : m_input(input)
    , m_output(output) {}

void LzipDecoder::reportProgressTo(int fd) {
    struct stat info {};
    if (::fstat(m_input, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        return;
    m_progress = fd;
    m_inputSize = static_cast<std::uint64_t>(info.st_size);
}

int LzipDecoder::run() {
    std::vector<std::uint8_t> input(inputChunk);
    std::vector<std::uint8_t> output(outputChunk);
    const Stream stream(new lzma_stream{}); // all zero, as LZMA_STREAM_INIT
    bool inMember = false;
    bool anyMember = false;
    for (;;) {
        const ssize_t got = readSome(m_input, input);
        if (got < 0)
            return failedWith(DecompressorStatus::readFailed, "cannot read the input");
        if (got == 0)
            break;
        consumed(static_cast<std::uint64_t>(got));
        stream->next_in = input.data();
        stream->avail_in = static_cast<std::size_t>(got);
        // The decoder may hold back output of input it has taken, so it is asked again as long
        // as it filled the whole buffer.
        bool full = false;
        while (stream->avail_in > 0 || (inMember && full)) {
            if (!inMember) {
                if (const lzma_ret begun = beginMember(*stream); begun != LZMA_OK)
                    return refused(begun, anyMember);
                inMember = true;
            }
            stream->next_out = output.data();
            stream->avail_out = output.size();
            const lzma_ret result = lzma_code(stream.get(), LZMA_RUN);
            if (result != LZMA_OK && result != LZMA_STREAM_END)
                return refused(result, anyMember);
            const std::size_t produced = output.size() - stream->avail_out;
            if (!FdIo::writeAll(m_output, output.data(), produced))
                return failedWith(DecompressorStatus::writeFailed, "cannot write the output");
            full = stream->avail_out == 0;
            if (result == LZMA_STREAM_END) {
                inMember = false;
                anyMember = true;
                full = false;
            }
        }
    }
    if (inMember)
        return damaged(anyMember ? "cut short, or data after the last member" : "cut short");
    if (!anyMember)
        return damaged("empty");
    return DecompressorStatus::decompressed;
}

void LzipDecoder::consumed(std::uint64_t bytes) {
    m_consumed += bytes;
    if (m_progress < 0)
        return;
    const int percent = static_cast<int>(m_consumed * 100 / m_inputSize);
    if (percent <= m_percent)
        return;
    m_percent = percent;
    char line[8];
    const int length = std::snprintf(line, sizeof line, "%d%%\n", percent);
    // Progress is a courtesy: a reader that stopped listening does not fail the decoding.
    [[maybe_unused]] const ssize_t ignored =
        ::write(m_progress, line, static_cast<std::size_t>(length));
}

} // namespace vondle
