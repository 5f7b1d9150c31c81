#include "engine/decompressor/GzipInflater.h"

#include "engine/decompressor/DecompressorStatus.h"
#include "engine/files/FdIo.h"

#include <isa-l/igzip_lib.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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

// Reads what is there, up to the buffer's size: 0 at the end, -1 on an error.
ssize_t readSome(int fd, std::uint8_t* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// The header's flag byte, fourth of a member, and the bits of it that no field is assigned to:
// a member that sets one may hold fields nobody can read, and is refused (the decoder itself
// passes over them).
constexpr std::uint32_t flagsOffset = 3;
constexpr std::uint8_t reservedFlags = 0xE0;

// A new member begins where the last one ended, with the input that is left.
void beginMember(inflate_state& state) {
    std::uint8_t* const next = state.next_in;
    const std::uint32_t available = state.avail_in;
    isal_inflate_init(&state);
    state.crc_flag = ISAL_GZIP;
    state.next_in = next;
    state.avail_in = available;
}

} // namespace

GzipInflater::GzipInflater(int input, int output)
    : m_input(input)
    , m_output(output)
    , m_inputBuffer(std::make_unique_for_overwrite<std::uint8_t[]>(inputChunk))
    , m_outputBuffer(std::make_unique_for_overwrite<std::uint8_t[]>(outputChunk))
    , m_state(std::make_unique<inflate_state>()) {}

GzipInflater::~GzipInflater() = default;

void GzipInflater::reportProgressTo(int fd) {
    struct stat info {};
    if (::fstat(m_input, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        return;
    m_progress = fd;
    m_inputSize = static_cast<std::uint64_t>(info.st_size);
}

int GzipInflater::run() {
    std::uint8_t* const input = m_inputBuffer.get();
    std::uint8_t* const output = m_outputBuffer.get();
    inflate_state* const state = m_state.get();
    bool inMember = false;
    bool anyMember = false;
    // How much of the current member the decoder has taken.
    std::uint64_t memberTaken = 0;
    for (;;) {
        const ssize_t got = readSome(m_input, input, inputChunk);
        if (got < 0)
            return failedWith(DecompressorStatus::readFailed, "cannot read the input");
        if (got == 0)
            break;
        consumed(static_cast<std::uint64_t>(got));
        state->next_in = input;
        state->avail_in = static_cast<std::uint32_t>(got);
        // The decoder may hold back output of input it has taken, so it is asked again as long
        // as it filled the whole buffer.
        bool full = false;
        while (state->avail_in > 0 || (inMember && full)) {
            if (!inMember) {
                beginMember(*state);
                inMember = true;
                memberTaken = 0;
            }
            if (memberTaken <= flagsOffset && memberTaken + state->avail_in > flagsOffset &&
                (state->next_in[flagsOffset - memberTaken] & reservedFlags) != 0)
                return damaged("reserved header flags set");
            state->next_out = output;
            state->avail_out = static_cast<std::uint32_t>(outputChunk);
            const std::uint32_t offered = state->avail_in;
            if (isal_inflate(state) < 0)
                return damaged(anyMember ? "damaged member, or data after the last member"
                                         : "damaged, or not gzip");
            memberTaken += offered - state->avail_in;
            const std::size_t produced = outputChunk - state->avail_out;
            if (!FdIo::writeAll(m_output, output, produced))
                return failedWith(DecompressorStatus::writeFailed, "cannot write the output");
            full = state->avail_out == 0;
            if (state->block_state == ISAL_BLOCK_FINISH) {
                inMember = false;
                anyMember = true;
                full = false;
            }
        }
    }
    if (inMember)
        return damaged("cut short");
    if (!anyMember)
        return damaged("empty");
    return DecompressorStatus::decompressed;
}

void GzipInflater::consumed(std::uint64_t bytes) {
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
