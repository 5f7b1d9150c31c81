/*
 * Checks GzipDeflater, which reads one file descriptor and writes gzip to another using a given
 * level, thread count and block size. Helpers put the input into memfd files, run the deflater and
 * read back the output. zlib's inflate, zlib's crc32 and the bundled decompressor then each verify
 * the result. Further cases compare the output size with one sequential zlib stream and compare
 * the output across thread counts. The last case checks the status returned when the output
 * descriptor cannot be written.
 */
#include "common/TestSupport.h"
#include "engine/ResourceFolder.h"
#include "engine/deflater/DeflaterStatus.h"
#include "engine/deflater/GzipDeflater.h"
#include "engine/files/UniqueFd.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace vondle;
using namespace vondle::test;

namespace {

// Words drawn from a vocabulary of a few thousand: compressible, with matches that reach back
// across block boundaries, so that a block deflated without its dictionary shows in the size.
QByteArray text(qsizetype size, quint32 seed) {
    // The vocabulary is built once with a fixed seed of 0, so every call and every run share the
    // same 3000 words; only the order in which words are drawn depends on seed.
    static const QList<QByteArray> vocabulary = [] {
        QRandomGenerator random(0);
        QList<QByteArray> words;
        for (int i = 0; i < 3000; ++i) {
            QByteArray word;
            // bounded(3, 10) excludes its upper bound, so words have 3 to 9 letters, each followed
            // by a space.
            for (int length = random.bounded(3, 10); length > 0; --length)
                word += static_cast<char>('a' + random.bounded(26));
            words << word + ' ';
        }
        return words;
    }();
    QRandomGenerator random(seed);
    QByteArray result;
    // The extra 16 bytes cover the last word running past size by up to 10 bytes before truncate
    // cuts the result back.
    result.reserve(size + 16);
    while (result.size() < size)
        result += vocabulary.at(random.bounded(static_cast<int>(vocabulary.size())));
    result.truncate(size);
    return result;
}

UniqueFd memoryFile(const QByteArray& contents) {
    // An anonymous in-memory file gives the deflater a real descriptor without touching the disk.
    // An empty UniqueFd, or empty contents, skips the write.
    UniqueFd fd(::memfd_create("tst_gzipdeflater", MFD_CLOEXEC));
    if (fd && !contents.isEmpty()) [[maybe_unused]]
        const ssize_t written =
            ::pwrite(fd.get(), contents.constData(), static_cast<std::size_t>(contents.size()), 0);
    return fd;
}

QByteArray contentsOf(int fd) {
    // The size comes from seeking to the end, and pread reads from offset 0 wherever that seek
    // left the file offset. A short read returns an empty array.
    QByteArray result(static_cast<qsizetype>(::lseek(fd, 0, SEEK_END)), '\0');
    if (::pread(fd, result.data(), static_cast<std::size_t>(result.size()), 0) != result.size())
        return {};
    return result;
}

struct Deflated {
    int status = -1;
    QByteArray bytes;
};

Deflated deflated(const QByteArray& input, GzipDeflater::Settings settings) {
    const UniqueFd in = memoryFile(input);
    const UniqueFd out = memoryFile({});
    Deflated result;
    // The deflater works on the raw descriptors. Both UniqueFds stay open until this function
    // returns, which is after the output has been read.
    result.status = GzipDeflater(in.get(), out.get(), settings).run();
    result.bytes = contentsOf(out.get());
    return result;
}

// zlib's reading of the bytes as one gzip member: what it holds, or nothing when zlib refuses it,
// finds its checksum or length wrong, or finds anything after it.
std::optional<QByteArray> inflatedByZlib(const QByteArray& gzip) {
    z_stream stream{};
    // 16 + MAX_WBITS tells zlib to expect a gzip header and trailer instead of a zlib wrapper,
    // with the largest window.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    QByteArray result;
    QByteArray chunk(1 << 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.constData()));
    stream.avail_in = static_cast<uInt>(gzip.size());
    int status = Z_OK;
    // Each pass hands inflate a fresh 64 KiB output chunk and appends what it produced. The loop
    // ends on Z_STREAM_END or on any error.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        result.append(chunk.constData(), chunk.size() - stream.avail_out);
    }
    // Success needs both the end of the member and every input byte consumed, so any bytes after
    // the first member make the whole result fail.
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole)
        return std::nullopt;
    return result;
}

quint32 littleEndianAt(const QByteArray& bytes, qsizetype at) {
    // Bytes are folded from the highest address down, so the byte at at+3 becomes the most
    // significant: bytes 01 00 00 00 give 1.
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

} // namespace

// The engine's parallel gzip compressor, driven directly: every output must be one gzip member
// that zlib and the engine's own decoder read back to the input, with the right trailer.
class TestGzipDeflater final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void compressesToOneMember_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("blockBytes");
        QTest::addColumn<int>("threads");
        // The rows cover the edges around one 64 KiB block, many blocks on several threads and on
        // one thread, random data, and each level from 1 to 9.
        const int block = 64 << 10;
        QTest::newRow("empty") << QByteArray() << 6 << block << 2;
        QTest::newRow("one byte") << QByteArray("x") << 6 << block << 2;
        QTest::newRow("exactly one block") << text(block, 1) << 6 << block << 2;
        QTest::newRow("one block and one byte") << text(block + 1, 2) << 6 << block << 2;
        QTest::newRow("many blocks on many threads") << text(3'000'000, 3) << 6 << block << 4;
        QTest::newRow("many blocks on one thread") << text(1'000'000, 4) << 6 << block << 1;
        QTest::newRow("incompressible") << randomBytes(700'000, 5) << 6 << block << 3;
        QTest::newRow("incompressible, fastest") << randomBytes(300'000, 6) << 1 << (16 << 10) << 2;
        for (int level = 1; level <= 9; ++level)
            QTest::addRow("level %d", level) << text(400'000, 10 + level) << level << block << 2;
    }
    void compressesToOneMember() {
        QFETCH(QByteArray, input);
        QFETCH(int, level);
        QFETCH(int, blockBytes);
        QFETCH(int, threads);
        const Deflated result = deflated(
            input, {level, static_cast<unsigned>(threads), static_cast<std::size_t>(blockBytes)});
        QCOMPARE(result.status, DeflaterStatus::compressed);
        const QByteArray& gzip = result.bytes;
        // At least 20 bytes: a 10-byte header, the smallest deflate data for empty input, and the
        // 8-byte trailer.
        QVERIFY(gzip.size() >= 20);
        QVERIFY(gzip.startsWith("\x1f\x8b\x08"));

        // The trailer: CRC32 and length of the whole input.
        const quint32 crc = static_cast<quint32>(
            crc32_z(0, reinterpret_cast<const Bytef*>(input.constData()), input.size()));
        // The length field is the input size modulo 2^32, which for these inputs is the size
        // itself.
        QCOMPARE(littleEndianAt(gzip, gzip.size() - 8), crc);
        QCOMPARE(littleEndianAt(gzip, gzip.size() - 4), static_cast<quint32>(input.size()));

        const std::optional<QByteArray> byZlib = inflatedByZlib(gzip);
        QVERIFY(byZlib);
        QVERIFY(*byZlib == input);

        // Each row's data tag names its own file in the shared folder, so rows do not overwrite
        // one another's output.
        const QString file = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        writeFile(file, gzip);
        const SplitProcessResult ours =
            runProcessOnFile(ResourceFolder::bundledDecompressor(), {}, file);
        QVERIFY2(ours.exitCode == 0, ours.standardError.constData());
        QVERIFY(ours.standardOutput == input);
    }

    // Blocks primed with the tail of the block before them cost next to nothing against one
    // sequential zlib stream at the same level; without the dictionary, 64 KiB blocks of this
    // text lose about a tenth.
    void blocksKeepTheWindow_data() {
        QTest::addColumn<int>("level");
        QTest::newRow("fastest") << 1;
        QTest::newRow("default") << 6;
        QTest::newRow("best") << 9;
    }
    void blocksKeepTheWindow() {
        QFETCH(int, level);
        const QByteArray input = text(2'000'000, 20);
        // compressBound gives the most compress2 can need, and compress2 replaces sequentialBytes
        // with the size it actually wrote. The allowed excess is 0.5%: against 1,000,000
        // sequential bytes, up to 1,005,000 parallel bytes pass. That margin also absorbs the gzip
        // wrapper being larger than compress2's zlib wrapper.
        uLongf sequentialBytes = compressBound(static_cast<uLong>(input.size()));
        QByteArray sequential(static_cast<qsizetype>(sequentialBytes), '\0');
        QCOMPARE(compress2(reinterpret_cast<Bytef*>(sequential.data()), &sequentialBytes,
                           reinterpret_cast<const Bytef*>(input.constData()),
                           static_cast<uLong>(input.size()), level),
                 Z_OK);
        const Deflated parallel = deflated(input, {level, 4, std::size_t{64} << 10});
        QCOMPARE(parallel.status, DeflaterStatus::compressed);
        QVERIFY2(
            static_cast<double>(parallel.bytes.size()) <=
                1.005 * static_cast<double>(sequentialBytes),
            qPrintable(
                QStringLiteral("%1 against %2").arg(parallel.bytes.size()).arg(sequentialBytes)));
    }

    // The blocks are written in input order whichever thread finishes first.
    void sameBytesOnAnyNumberOfThreads() {
        const QByteArray input = text(2'500'000, 30) + randomBytes(500'000, 31);
        // Uses 32 KiB blocks on one thread and on seven; the random tail makes some of the blocks
        // incompressible as well.
        const Deflated one = deflated(input, {6, 1, std::size_t{32} << 10});
        const Deflated many = deflated(input, {6, 7, std::size_t{32} << 10});
        QCOMPARE(one.status, DeflaterStatus::compressed);
        QCOMPARE(many.status, DeflaterStatus::compressed);
        QVERIFY(one.bytes == many.bytes);
    }

    void outputThatCannotBeWritten() {
        const UniqueFd in = memoryFile(text(200'000, 40));
        // /dev/null opened read-only accepts no writes, so writing the compressed output fails and
        // run() must report writeFailed.
        const UniqueFd readOnly(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        QCOMPARE(GzipDeflater(in.get(), readOnly.get(), {6, 2, std::size_t{64} << 10}).run(),
                 DeflaterStatus::writeFailed);
    }

private:
    // Temporary folder that every row of compressesToOneMember writes its output into. If it
    // cannot be created, initTestCase fails and QtTest runs none of the other cases.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestGzipDeflater)
#include "tst_gzipdeflater.moc"
