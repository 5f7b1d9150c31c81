#include "engine/deflater/GzipDeflater.h"

#include "engine/deflater/DeflaterStatus.h"
#include "engine/files/FdIo.h"

#include <zlib.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vondle {

namespace {

constexpr std::size_t dictionaryBytes = 32 << 10;
// RFC 1952: magic, deflate, no flags, no time stamp; the extra flags follow, then Unix as the OS.
constexpr std::array<std::uint8_t, 8> headerStart = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0};
constexpr std::uint8_t unixOs = 3;
// A final fixed-Huffman block holding nothing but its end code, after the last sync flush.
constexpr std::array<std::uint8_t, 2> emptyFinalBlock = {0x03, 0x00};

int failedWith(int status, const char* what) {
    std::fprintf(stderr, "vondle-deflate: %s errno=%d\n", what, errno);
    return status;
}

// The extra flags say which end of the scale the level was at.
std::uint8_t extraFlags(int level) {
    if (level >= 9)
        return 2;
    if (level <= 1)
        return 4;
    return 0;
}

void putLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

using Bytes = std::vector<std::uint8_t>;

Bytes headerFor(int level) {
    Bytes header(headerStart.begin(), headerStart.end());
    header.push_back(extraFlags(level));
    header.push_back(unixOs);
    return header;
}

Bytes trailerFor(const GzipDeflater::Totals& totals) {
    Bytes trailer(emptyFinalBlock.begin(), emptyFinalBlock.end());
    putLittleEndian(trailer, totals.crc);
    // ISIZE is the length modulo 2^32, as for any gzip member.
    putLittleEndian(trailer, static_cast<std::uint32_t>(totals.length));
    return trailer;
}

// One block of the input on its way through: its bytes, the block before it (whose tail is the
// dictionary), and once deflated, its compressed bytes and CRC32.
struct Block {
    std::shared_ptr<const Bytes> input;
    std::shared_ptr<const Bytes> previous;
    Bytes output;
    std::uint32_t crc = 0;
    bool done = false;
    bool failed = false;
};

// One thread's raw deflate stream, reset for every block.
class BlockCompressor {
public:
    explicit BlockCompressor(int level)
        : m_ready(deflateInit2(&m_stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) ==
                  Z_OK) {}
    ~BlockCompressor() {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    BlockCompressor(const BlockCompressor&) = delete;
    BlockCompressor& operator=(const BlockCompressor&) = delete;

    // Deflates the block and ends it with a sync flush; false when zlib refused.
    bool compress(Block& block) {
        if (!m_ready || deflateReset(&m_stream) != Z_OK)
            return false;
        const Bytes& input = *block.input;
        if (block.previous) {
            const Bytes& previous = *block.previous;
            const std::size_t length = std::min(dictionaryBytes, previous.size());
            if (deflateSetDictionary(&m_stream, previous.data() + previous.size() - length,
                                     static_cast<uInt>(length)) != Z_OK)
                return false;
        }
        block.crc = static_cast<std::uint32_t>(crc32_z(0, input.data(), input.size()));
        // Room for the worst case and the flush marker in one call; the loop is only a guard.
        block.output.resize(deflateBound(&m_stream, static_cast<uLong>(input.size())) + 16);
        m_stream.next_in = const_cast<Bytef*>(input.data());
        m_stream.avail_in = static_cast<uInt>(input.size());
        std::size_t written = 0;
        for (;;) {
            m_stream.next_out = block.output.data() + written;
            m_stream.avail_out = static_cast<uInt>(block.output.size() - written);
            const int result = deflate(&m_stream, Z_SYNC_FLUSH);
            if (result != Z_OK && result != Z_BUF_ERROR)
                return false;
            written = block.output.size() - m_stream.avail_out;
            if (m_stream.avail_out != 0)
                break;
            block.output.resize(block.output.size() * 2);
        }
        block.output.resize(written);
        return true;
    }

    bool ready() const { return m_ready; }

private:
    z_stream m_stream{};
    bool m_ready;
};

// Blocks waiting for a thread, and the signal that one was finished.
class BlockQueue {
public:
    void push(std::shared_ptr<Block> block) {
        {
            std::lock_guard guard(m_mutex);
            m_waiting.push_back(std::move(block));
        }
        m_work.notify_one();
    }

    // The next block to deflate; empty once the queue is closed.
    std::shared_ptr<Block> next() {
        std::unique_lock lock(m_mutex);
        m_work.wait(lock, [this] { return m_closed || !m_waiting.empty(); });
        if (m_waiting.empty())
            return {};
        std::shared_ptr<Block> block = std::move(m_waiting.front());
        m_waiting.pop_front();
        return block;
    }

    void finish(Block& block, bool compressed) {
        {
            std::lock_guard guard(m_mutex);
            block.done = true;
            block.failed = !compressed;
        }
        m_finished.notify_all();
    }

    void awaitDone(const Block& block) {
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [&block] { return block.done; });
    }

    void close() {
        {
            std::lock_guard guard(m_mutex);
            m_closed = true;
        }
        m_work.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_finished;
    std::deque<std::shared_ptr<Block>> m_waiting;
    bool m_closed = false;
};

// The CPUs this process may run on.
std::vector<int> allowedCpus() {
    std::vector<int> cpus;
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    }
    return cpus;
}

// Keeps a thread on one CPU. A thread woken by another is placed on the waker's CPU, and so the
// deflating threads, each woken in turn by the reader, shared one CPU most of the time while the
// other ran something else: on a busy machine with two cores the whole run took 1.5 times as
// long as with each thread on a CPU of its own.
void pinTo(std::thread& thread, int cpu) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    // Only a hint: a thread that cannot be pinned runs wherever the kernel puts it.
    ::pthread_setaffinity_np(thread.native_handle(), sizeof one, &one);
}

// The deflating threads, each on a CPU of its own when there are enough; they end when the queue
// is closed, at the latest when this goes.
class Workers {
public:
    Workers(BlockQueue& queue, unsigned count, int level)
        : m_queue(queue) {
        const std::vector<int> cpus = allowedCpus();
        for (unsigned i = 0; i < count; ++i) {
            m_threads.emplace_back([this, level] { work(level); });
            if (count <= cpus.size())
                pinTo(m_threads.back(), cpus[i]);
        }
    }
    ~Workers() {
        m_queue.close();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

private:
    void work(int level) {
        BlockCompressor compressor(level);
        while (const std::shared_ptr<Block> block = m_queue.next())
            m_queue.finish(*block, compressor.compress(*block));
    }

    BlockQueue& m_queue;
    std::vector<std::thread> m_threads;
};

} // namespace

GzipDeflater::GzipDeflater(int input, int output, Settings settings)
    : m_input(input)
    , m_output(output)
    , m_settings(settings) {}

unsigned GzipDeflater::availableCores() {
    const std::size_t cpus = allowedCpus().size();
    return cpus > 0 ? static_cast<unsigned>(cpus)
                    : std::max(1U, std::thread::hardware_concurrency());
}

int GzipDeflater::run() {
    if (!BlockCompressor(m_settings.level).ready())
        return failedWith(DeflaterStatus::outOfMemory, "cannot start zlib at this level");
    const Bytes header = headerFor(m_settings.level);
    if (!FdIo::writeAll(m_output, header.data(), header.size()))
        return failedWith(DeflaterStatus::writeFailed, "cannot write the output");
    Totals totals;
    if (const int status = deflateBlocks(totals); status != DeflaterStatus::compressed)
        return status;
    const Bytes trailer = trailerFor(totals);
    if (!FdIo::writeAll(m_output, trailer.data(), trailer.size()))
        return failedWith(DeflaterStatus::writeFailed, "cannot write the output");
    return DeflaterStatus::compressed;
}

int GzipDeflater::deflateBlocks(Totals& totals) const {
    const unsigned threads = std::max(1U, m_settings.threads);
    // Enough blocks ahead that no thread waits while the oldest block is written.
    const std::size_t inFlight = 2 * std::size_t{threads} + 1;
    BlockQueue queue;
    Workers workers(queue, threads, m_settings.level);
    std::deque<std::shared_ptr<Block>> order;
    std::shared_ptr<const Bytes> previous;
    bool inputEnded = false;
    for (;;) {
        while (!inputEnded && order.size() < inFlight) {
            auto input = std::make_shared<Bytes>(m_settings.blockBytes);
            if (!FdIo::fill(m_input, *input))
                return failedWith(DeflaterStatus::readFailed, "cannot read the input");
            inputEnded = input->size() < m_settings.blockBytes;
            if (input->empty())
                break;
            auto block = std::make_shared<Block>();
            block->input = input;
            block->previous = std::exchange(previous, input);
            order.push_back(block);
            queue.push(std::move(block));
        }
        if (order.empty())
            return DeflaterStatus::compressed;
        const std::shared_ptr<Block> oldest = std::move(order.front());
        order.pop_front();
        queue.awaitDone(*oldest);
        if (oldest->failed)
            return failedWith(DeflaterStatus::outOfMemory, "cannot deflate a block");
        if (!FdIo::writeAll(m_output, oldest->output.data(), oldest->output.size()))
            return failedWith(DeflaterStatus::writeFailed, "cannot write the output");
        totals.add(oldest->crc, oldest->input->size());
    }
}

void GzipDeflater::Totals::add(std::uint32_t blockCrc, std::size_t blockLength) {
    crc =
        static_cast<std::uint32_t>(crc32_combine(crc, blockCrc, static_cast<z_off_t>(blockLength)));
    length += blockLength;
}

} // namespace vondle
