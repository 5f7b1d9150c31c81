/*
 * Buffers reads from one descriptor, with m_begin and m_end bounding the unconsumed bytes in
 * m_buffer; refill() moves them to the front before each read. Every consumption goes through
 * consume(), which advances the stream position and hands the bytes to the tap if one is set. For
 * a regular file, the constructor records the file's size and the descriptor's offset, so skip()
 * can seek over long runs instead of reading them. m_filePosition follows the descriptor's offset,
 * so a seek stays relative to where the stream is.
 */
#include "engine/tarscan/TarInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vondle {

TarInput::TarInput(int fd, std::size_t bufferSize)
    : m_fd(fd)
    , m_buffer(bufferSize) {
    struct stat info {};
    // Any failure here leaves the input unseekable, so skip() reads through instead.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return;
    // The stream may begin partway into the file, so seeks are counted from the descriptor's
    // current offset, while m_position starts at zero.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0)
        return;
    m_seekable = true;
    m_fileSize = static_cast<std::uint64_t>(info.st_size);
    m_filePosition = static_cast<std::uint64_t>(at);
}

long TarInput::refill() {
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, buffered());
        m_end -= m_begin;
        m_begin = 0;
    }
    for (;;) {
        const ssize_t got = ::read(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            m_error = errno;
            return -1;
        }
        m_end += static_cast<std::size_t>(got);
        m_filePosition += static_cast<std::uint64_t>(got);
        return got;
    }
}

TarInput::Result TarInput::readBlock(unsigned char* block) {
    while (buffered() < blockSize) {
        const long got = refill();
        if (got < 0)
            return Result::Failed;
        // No bytes buffered at the end means the stream ended on a block boundary; any fewer than
        // a block means the block was cut.
        if (got == 0)
            return buffered() == 0 ? Result::Ended : Result::Cut;
    }
    std::memcpy(block, m_buffer.data() + m_begin, blockSize);
    consume(blockSize);
    return Result::Ok;
}

TarInput::Result TarInput::skip(std::uint64_t bytes) {
    const std::uint64_t inBuffer = std::min<std::uint64_t>(bytes, buffered());
    consume(static_cast<std::size_t>(inBuffer));
    bytes -= inBuffer;
    if (bytes == 0)
        return Result::Ok;
    // A tap must see every byte, and runs shorter than the buffer are cheaper to read through, so
    // a seek is made only when neither holds.
    if (m_seekable && m_tap == nullptr && bytes >= m_buffer.size()) {
        m_begin = m_end = 0;
        // A seek past the end succeeds; the file's size tells that the stream was cut.
        if (bytes > m_fileSize || m_filePosition > m_fileSize - bytes)
            return Result::Cut;
        // The check above keeps the target within the file's size, so the conversion to off_t
        // keeps its value.
        if (::lseek(m_fd, static_cast<off_t>(m_filePosition + bytes), SEEK_SET) < 0) {
            m_error = errno;
            return Result::Failed;
        }
        m_filePosition += bytes;
        m_position += bytes;
        return Result::Ok;
    }
    while (bytes > 0) {
        const long got = refill();
        if (got < 0)
            return Result::Failed;
        if (got == 0)
            return Result::Cut;
        const std::uint64_t taken = std::min<std::uint64_t>(bytes, buffered());
        consume(static_cast<std::size_t>(taken));
        bytes -= taken;
    }
    return Result::Ok;
}

TarInput::Result TarInput::drain() {
    for (;;) {
        // Every pass consumes all buffered bytes through consume(), so a tap also receives the
        // trailing bytes, a last partial block included.
        consume(buffered());
        const long got = refill();
        if (got < 0)
            return Result::Failed;
        if (got == 0)
            return Result::Ok;
    }
}

void TarInput::consume(std::size_t bytes) {
    // The tap gets the bytes before m_begin moves past them.
    if (m_tap != nullptr && bytes > 0)
        m_tap->take(m_buffer.data() + m_begin, bytes);
    m_begin += bytes;
    m_position += bytes;
}

} // namespace vondle
