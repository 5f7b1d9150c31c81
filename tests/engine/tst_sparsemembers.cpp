/*
 * Tests the whole path a sparse member takes on unpacking. A Python script builds files with
 * holes, GNU tar archives of them in each pax dialect, mixed archives and hand-written hostile
 * ones, once in initTestCase inside m_dir. The bundled scanner is run on each archive both from
 * the file and from a pipe. TarScanParser turns its lines into SparseMember values, and
 * SparseExpander rebuilds the real files in a tree unpacked by the bundled 7zz. Each row that
 * writes gets a fresh numbered folder, and fingerprints of whole trees show when nothing was
 * touched.
 */
#include "common/EngineTestSupport.h"
#include "common/TestSupport.h"
#include "engine/EngineError.h"
#include "engine/EngineMessages.h"
#include "engine/ResourceFolder.h"
#include "engine/files/FileError.h"
#include "engine/files/UniqueFd.h"
#include "engine/runner/CompressorSession.h"
#include "engine/tarscan/TarScanStatus.h"
#include "engine/unpack/SparseExpander.h"
#include "engine/unpack/TarScanParser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace vondle;
using namespace vondle::test;

namespace {

// Files with holes and the archives GNU tar makes of them in each pax dialect, archives that
// mix old GNU members and hand-written headers with a sparse member, and hand-written hostile
// ones: maps that lie, streams that are cut, keys that no writer combines.
const char* const fixtures = R"py(
import gzip, os, random, struct, subprocess, tarfile

rng = random.Random(11)
MIB = 1 << 20

def sparse_file(path, pieces, size, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as out:
        for offset, data in pieces:
            out.seek(offset)
            out.write(data)
        out.truncate(size)
    os.chmod(path, mode)
    os.utime(path, (1700000000, 1700000000))

def gnu_tar(archive, folder, *names, options=('--format=posix',)):
    subprocess.run(['tar', '--sparse', *options, '-cf', archive, '-C', folder, *names],
                   check=True)

# 1 MiB of hole, data, 2 MiB of hole, a few bytes; nothing but hole; data, then a hole to the
# end; a long name in folders.
sparse_file('src/holey.img', [(MIB, rng.randbytes(4096)), (3 * MIB + 4096, b'tail!')],
            3 * MIB + 4096 + 5, 0o640)
sparse_file('src/hole-only.img', [], 5 * MIB)
sparse_file('src/ends-in-a-hole.img', [(0, rng.randbytes(3000))], 3 * MIB)
sparse_file('src/文件夹/深/' + 'n' * 120 + '.img', [(2 * MIB, rng.randbytes(10000))], 3 * MIB, 0o600)
sparse_file('src/plain.txt', [(0, b'no holes here\n')], 14)
for version in ('0.0', '0.1', '1.0'):
    dialect = ('--format=posix', '--sparse-version=' + version)
    gnu_tar(f'dot-{version}.tar', 'src', '.', options=dialect)
    gnu_tar(f'named-{version}.tar', 'src', 'holey.img', 'hole-only.img', 'ends-in-a-hole.img',
            '文件夹', 'plain.txt', options=dialect)
with open('dot-1.0.tar', 'rb') as tar, gzip.open('dot-1.0.tar.gz', 'wb') as packed:
    packed.write(tar.read())

# Headers written by hand, for what no writer makes.
def header(name, size, kind=b'0', size_field=None, prefix=b''):
    block = bytearray(512)
    block[0:len(name)] = name
    block[345:345 + len(prefix)] = prefix
    block[100:108] = b'0000644\0'
    block[108:124] = b'0000000\0' * 2
    block[124:136] = size_field or b'%011o\0' % size
    block[136:148] = b'%011o\0' % 1700000000
    block[148:156] = b' ' * 8
    block[156:157] = kind
    block[257:265] = b'ustar\x0000'
    block[148:156] = b'%06o\0 ' % sum(block)
    return bytes(block)

def padded(data):
    return data + b'\0' * (-len(data) % 512)

def record(key, value):
    body = b' ' + key + b'=' + value + b'\n'
    length = len(body) + len(str(len(body)))
    length = len(body) + len(str(length))
    return b'%d' % length + body

def pax(records, kind=b'x'):
    data = b''.join(record(k, v) for k, v in records)
    return header(b'PaxHeaders/member', len(data), kind) + padded(data)

def member(name, data, records=(), kind=b'0', size_field=None):
    return ((pax(records) if records else b'') + header(name, len(data), kind, size_field) +
            padded(data))

def long_name(name):
    return header(b'././@LongLink', len(name) + 1, b'L') + padded(name + b'\0')

def archive(path, *parts):
    with open(path, 'wb') as out:
        out.write(b''.join(parts) + b'\0' * 1024)

def v01(size, sparse_map, *extra, name=b'real.img'):
    return [(b'GNU.sparse.size', b'%d' % size), (b'GNU.sparse.name', name),
            (b'GNU.sparse.map', sparse_map), *extra]

def v10(realsize, *extra):
    return [(b'GNU.sparse.major', b'1'), (b'GNU.sparse.minor', b'0'),
            (b'GNU.sparse.name', b'real.img'), (b'GNU.sparse.realsize', b'%d' % realsize), *extra]

# Old GNU members (a map longer than the header holds, a long name), a global header, a size in
# base 256, a size that a pax record overrides and a long link name, before pax sparse members
# named by GNU tar, by a ustar prefix, by a GNU long name, and by a pax path that overrides a long
# name.
sparse_file('old/many-segments.img', [(i * 65536, rng.randbytes(4096)) for i in range(12)],
            12 * 65536 + 8192)
sparse_file('old/' + 'l' * 130 + '.txt', [(0, b'long name')], 9)
gnu_tar('old.tar', 'old', '.', options=('--format=gnu',))
sparse_file('late/late.img', [(MIB, b'late data')], 2 * MIB)
gnu_tar('late.tar', 'late', 'late.img', options=('--format=posix', '--sparse-version=1.0'))
with tarfile.open('old.tar') as old:
    old.getmembers()
    old_members = open('old.tar', 'rb').read()[:old.offset]
with open('mixed.tar', 'wb') as out:
    out.write(pax([(b'comment', b'written by hand')], b'g') + old_members +
              member(b'base-256.bin', b'b' * 1000,
                     size_field=b'\x80\0\0\0' + struct.pack('>Q', 1000)) +
              pax([(b'size', b'1000')]) + header(b'pax-size.bin', 0) + padded(b'p' * 1000) +
              header(b'././@LongLink', 151, b'K') + padded(b'k' * 150 + b'\0') +
              member(b'after-long-link.txt', b'after') +
              pax(v01(2000, b'1000,11', name=b'prefixed/p.img')) +
              header(b'GNUSparseFile.1/p.img', 11, prefix=b'prefixed') + padded(b'prefix data') +
              long_name(b'long/GNUSparseFile.1/' + b'q' * 110 + b'.img') +
              pax(v01(2000, b'0,4', name=b'long/' + b'q' * 110 + b'.img')) +
              header(b'long/GNUSparseFile.1/qqq', 4) + padded(b'long') +
              long_name(b'wrong.img') +
              pax([(b'path', b'GNUSparseFile.1/by-path.img')] +
                  v01(3000, b'2000,4', name=b'by-path.img')) +
              header(b'wrong-too.img', 4) + padded(b'path') +
              open('late.tar', 'rb').read())

stored_map = padded(b'1\n0\n262144\n')
cut = member(b'GNUSparseFile.1/cut.img', stored_map + rng.randbytes(262144), v10(1 << 20))
hostile = {
    'valid.tar': [member(b'GNUSparseFile.1/valid.img', b'x' * 20,
                         v01(100, b'0,10,50,10', (b'GNU.sparse.numblocks', b'2')))],
    'beyond-real-size.tar': [member(b'GNUSparseFile.1/a.img', b'x' * 20, v01(100, b'0,10,200,10'))],
    'overlapping.tar': [member(b'GNUSparseFile.1/a.img', padded(b'2\n0\n100\n50\n100\n') + b'x' * 200,
                               v10(1000))],
    'going-back.tar': [member(b'GNUSparseFile.1/a.img', b'x' * 20, v01(1000, b'100,10,0,10'))],
    'lengths-not-adding-up.tar': [member(b'a.img', b'x' * 20, [
        (b'GNU.sparse.size', b'1000'), (b'GNU.sparse.offset', b'0'),
        (b'GNU.sparse.numbytes', b'10')])],
    'huge-count.tar': [member(b'GNUSparseFile.1/a.img', padded(b'1000000000000000\n0\n1\n') + b'x',
                              v10(1000))],
    'count-beyond-data.tar': [member(b'GNUSparseFile.1/a.img', padded(b'200\n0\n1\n') + b'x',
                                     v10(1000))],
    'number-beyond-63-bits.tar': [member(b'GNUSparseFile.1/a.img', b'',
                                         v01(0, b'9223372036854775808,0'))],
    'odd-map.tar': [member(b'GNUSparseFile.1/a.img', b'x' * 10, v01(100, b'0,10,20'))],
    'count-not-as-stated.tar': [member(b'GNUSparseFile.1/a.img', b'x' * 10,
                                       v01(100, b'0,10', (b'GNU.sparse.numblocks', b'2')))],
    'map-in-the-padding.tar': [member(b'GNUSparseFile.1/a.img', b'1\n0\n', v10(1000))],
    'cut-in-the-data.tar': [cut[:len(cut) - 100000]],
    'cut-in-the-map.tar': [cut[:1024 + 512 + 100]],
    'cut-in-a-pax-header.tar': [cut[:600]],
    'unknown-dialect.tar': [member(b'GNUSparseFile.1/a.img', padded(b'0\n'), [
        (b'GNU.sparse.major', b'2'), (b'GNU.sparse.minor', b'0'),
        (b'GNU.sparse.realsize', b'10')])],
    'two-dialects.tar': [member(b'GNUSparseFile.1/a.img', b'x' * 10, v01(
        100, b'0,10', (b'GNU.sparse.offset', b'0'), (b'GNU.sparse.numbytes', b'10')))],
    'global-sparse-keys.tar': [pax([(b'GNU.sparse.size', b'100')], b'g'),
                               member(b'a.img', b'x' * 10)],
    'sparse-folder.tar': [member(b'GNUSparseFile.1/a/', b'x' * 10, v01(100, b'0,10'))],
    'sparse-link.tar': [member(b'GNUSparseFile.1/a.img', b'', v01(100, b'0,0'), kind=b'2')],
    'malformed-record.tar': [header(b'PaxHeaders/a.img', 22, b'x') +
                             padded(b'99 GNU.sparse.size=10\n'), member(b'a.img', b'x' * 10)],
    'two-pax-headers.tar': [pax([(b'comment', b'x')]), member(b'GNUSparseFile.1/a.img',
                                                              b'x' * 10, v01(100, b'0,10'))],
    'wrong-checksum.tar': [member(b'GNUSparseFile.1/valid.img', b'x' * 10, v01(100, b'0,10')),
                           header(b'b.txt', 0)[:148] + b'0000000\0' + header(b'b.txt', 0)[156:]],
    'headers-without-member.tar': [pax([(b'comment', b'x')])],
}
for name, parts in hostile.items():
    if name.startswith('cut-'):
        open(name, 'wb').write(b''.join(parts))
    else:
        archive(name, *parts)
with open('overlapping.tar', 'rb') as tar, gzip.open('overlapping.tar.gz', 'wb') as packed:
    packed.write(tar.read())
)py";

// Each sparse source has at least this much hole, which both hole checks rely on.
constexpr qint64 mebibyte = 1 << 20;

// The files of src/ that GNU tar stores sparse, each with at least a mebibyte of hole.
const QStringList sparseSources = {QStringLiteral("holey.img"), QStringLiteral("hole-only.img"),
                                   QStringLiteral("ends-in-a-hole.img"),
                                   QStringLiteral("文件夹/深/") + QString(120, QLatin1Char('n')) +
                                       QStringLiteral(".img")};

// Builds a Pax01 member with a real size of 100 whose stored bytes form one segment at offset 10.
// An 8-byte condensed file therefore expands to 10 zero bytes, its 8 bytes and 82 zero bytes.
SparseMember member(const QByteArray& stored, const QByteArray& real, qint64 storedSize) {
    SparseMember result;
    result.dialect = SparseMember::Dialect::Pax01;
    result.storedPath = stored;
    result.realPath = real;
    result.realSize = 100;
    result.storedSize = storedSize;
    result.segments = {{10, storedSize}};
    return result;
}

// Reduces an expansion to the outcome text the comparisons use, such as 'ok', 'cancelled', or
// 'invalidInput: ' followed by the message.
QString outcomeOfExpanding(const QString& root, const QList<SparseMember>& members,
                           const CancellationPoll& poll = {}) {
    return outcomeOf([&] { SparseExpander::expand(root, members, poll); });
}

} // namespace

// The pieces that give a sparse member of a POSIX TAR its real bytes: vondle-tarscan finds the
// members and their maps in the stream, TarScanParser reads its lines, and SparseExpander turns
// what the compressor unpacked into the real files.
class TestSparseMembers final : public QObject {
    Q_OBJECT

private:
    // Paths of the files the fixture script wrote into m_dir.
    QString fixture(const QString& name) const { return m_dir.filePath(name); }

    QString freshFolder() {
        // The counter is raised before use, so the first folder is row1 and no two calls share a
        // folder.
        const QString folder = m_dir.filePath(QStringLiteral("row%1").arg(++m_rows));
        QDir().mkpath(folder);
        return folder;
    }

    // The scanner on the archive file itself, which it may seek in, or on a pipe of its bytes.
    static SplitProcessResult scan(const QString& archive, bool piped) {
        const QString scanner = ResourceFolder::bundledTarScanner();
        // When piped, the archive's bytes reach the scanner on standard input, where it cannot
        // seek.
        return piped ? runProcessSplit(scanner, {}, readFile(archive))
                     : runProcessOnFile(scanner, {}, archive);
    }

    // A tree as the compressor might leave it, and a folder beside it that it must not touch:
    // two condensed files of 8 bytes in a GNUSparseFile folder, and things in the way.
    QString refusalTree() {
        // link.img points at b.img beside it, dangling points at a name that does not exist, and
        // linked points at ../outside. A path through linked therefore ends outside the tree, at a
        // second 8-byte b.img.
        const QString base = freshFolder();
        const QString tree = base + QStringLiteral("/tree");
        writeFile(tree + QStringLiteral("/GNUSparseFile.7/a.img"), "abcdefgh");
        writeFile(tree + QStringLiteral("/GNUSparseFile.7/b.img"), "12345678");
        writeFile(tree + QStringLiteral("/taken.txt"), "taken");
        writeFile(base + QStringLiteral("/outside/b.img"), "12345678");
        QDir().mkpath(tree + QStringLiteral("/folder"));
        QFile::link(QStringLiteral("b.img"), tree + QStringLiteral("/GNUSparseFile.7/link.img"));
        QFile::link(QStringLiteral("nowhere"), tree + QStringLiteral("/dangling"));
        QFile::link(QStringLiteral("../outside"), tree + QStringLiteral("/linked"));
        return tree;
    }

    // Holds every fixture and every row folder for the whole test case.
    QTemporaryDir m_dir;
    int m_rows = 0;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // The fixtures are written once here, and every later test reads them.
        QVERIFY(runPython(QString::fromUtf8(fixtures), m_dir.path()));
        // GNU tar stores sparse only what has holes on disk.
        for (const QString& name : sparseSources) {
            const struct ::stat source = statusOf(fixture(QStringLiteral("src/") + name));
            // st_blocks counts 512-byte units on disk, so a source with a mebibyte of hole takes
            // at most its size minus a mebibyte; hole-only.img, at 5 MiB, may take at most 4 MiB.
            if (static_cast<qint64>(source.st_blocks) * 512 > source.st_size - mebibyte)
                QSKIP("the temporary folder's volume keeps no holes");
        }
    }

    // Unpacked by the compressor and expanded, every dialect gives back the source tree byte
    // for byte, with each file's size, permissions and time, and its holes still holes.
    void expandsWhatGnuTarStoredSparse_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<int>("dialect");
        // The dialect goes into its column as an int and is compared as an int below.
        const auto row = [](const char* tag, const char* archive, SparseMember::Dialect dialect) {
            QTest::newRow(tag) << QString::fromLatin1(archive) << static_cast<int>(dialect);
        };
        row("0.0, names from ./", "dot-0.0.tar", SparseMember::Dialect::Pax00);
        row("0.1, names from ./", "dot-0.1.tar", SparseMember::Dialect::Pax01);
        row("1.0, names from ./", "dot-1.0.tar", SparseMember::Dialect::Pax10);
        row("0.0, plain names", "named-0.0.tar", SparseMember::Dialect::Pax00);
        row("0.1, plain names", "named-0.1.tar", SparseMember::Dialect::Pax01);
        row("1.0, plain names", "named-1.0.tar", SparseMember::Dialect::Pax10);
    }
    void expandsWhatGnuTarStoredSparse() {
        QFETCH(QString, archive);
        QFETCH(int, dialect);
        const QString out = freshFolder();
        // The compressor unpacks first; the scanner's map then tells SparseExpander how to rebuild
        // each real file from that tree.
        QVERIFY(extractWith7zz(fixture(archive), out));
        const SplitProcessResult run = scan(fixture(archive), false);
        QVERIFY2(run.exitCode == TarScanStatus::scanned, run.standardError.constData());
        // Reading with seeks and reading through a pipe must give the same lines.
        QCOMPARE(scan(fixture(archive), true).standardOutput, run.standardOutput);
        const QList<SparseMember> members = TarScanParser::parse(run.standardOutput);
        // plain.txt has no holes and is not stored sparse, so only the four sparse sources are
        // listed.
        QCOMPARE(members.size(), sparseSources.size());
        for (const SparseMember& found : members)
            QCOMPARE(static_cast<int>(found.dialect), dialect);

        QCOMPARE(outcomeOfExpanding(out, members), QStringLiteral("ok"));
        // The whole tree must match src, so no GNUSparseFile folder may be left behind.
        QCOMPARE(treeFingerprint(out), treeFingerprint(fixture(QStringLiteral("src"))));
        for (const QString& name : sparseSources) {
            const struct ::stat source = statusOf(fixture(QStringLiteral("src/") + name));
            const struct ::stat expanded = statusOf(out + QLatin1Char('/') + name);
            QCOMPARE(expanded.st_size, source.st_size);
            QCOMPARE(expanded.st_mode, source.st_mode);
            QCOMPARE(expanded.st_mtim.tv_sec, source.st_mtim.tv_sec);
            // This repeats the hole rule from initTestCase on the expanded file.
            QVERIFY2(static_cast<qint64>(expanded.st_blocks) * 512 <= expanded.st_size - mebibyte,
                     qPrintable(name));
        }
    }

    // Old GNU members (a sparse one with extension blocks, a long name), a global header, a size
    // in base 256, one a pax record overrides and a long link name are walked as the compressor
    // walks them, and
    // sparse members are named as it names them (pax path, else long name, else prefix/name), so
    // those after them are found and come out whole.
    void walksOldGnuAndHandWrittenHeaders() {
        const QString archive = fixture(QStringLiteral("mixed.tar"));
        const SplitProcessResult run = scan(archive, false);
        QVERIFY2(run.exitCode == TarScanStatus::scanned, run.standardError.constData());
        QCOMPARE(scan(archive, true).standardOutput, run.standardOutput);
        const QList<SparseMember> members = TarScanParser::parse(run.standardOutput);
        const QByteArray longName = QByteArray(110, 'q') + ".img";
        // Only the four pax sparse members are listed, in stream order; the old GNU members are
        // walked past.
        QCOMPARE(members.size(), 4);
        // Named by the ustar prefix plus the name, and the real path takes the prefix too.
        QCOMPARE(members.at(0).storedPath, QByteArray("prefixed/GNUSparseFile.1/p.img"));
        QCOMPARE(members.at(0).realPath, QByteArray("prefixed/p.img"));
        // The GNU long name gives the stored path.
        QCOMPARE(members.at(1).storedPath, "long/GNUSparseFile.1/" + longName);
        QCOMPARE(members.at(1).realPath, "long/" + longName);
        // The pax path wins over both the long name wrong.img and the header name wrong-too.img.
        QCOMPARE(members.at(2).storedPath, QByteArray("GNUSparseFile.1/by-path.img"));
        QCOMPARE(members.at(2).realPath, QByteArray("by-path.img"));
        // The fixture does not fix the number after GNUSparseFile., so only the start and the end
        // are checked.
        QVERIFY(members.at(3).storedPath.startsWith("./GNUSparseFile."));
        QVERIFY(members.at(3).storedPath.endsWith("/late.img"));
        QCOMPARE(members.at(3).realPath, QByteArray("late.img"));
        QCOMPARE(members.at(3).realSize, 2 * mebibyte);

        const QString out = freshFolder();
        QVERIFY(extractWith7zz(archive, out));
        QCOMPARE(outcomeOfExpanding(out, members), QStringLiteral("ok"));
        // Only real names are left at the top: the expanded files, the files 7zz unpacks whole,
        // and the folders that hold the prefixed and long members.
        QCOMPARE(folderNames(out),
                 (QStringList{QStringLiteral("after-long-link.txt"), QStringLiteral("base-256.bin"),
                              QStringLiteral("by-path.img"), QStringLiteral("late.img"),
                              QString(130, QLatin1Char('l')) + QStringLiteral(".txt"),
                              QStringLiteral("long"), QStringLiteral("many-segments.img"),
                              QStringLiteral("pax-size.bin"), QStringLiteral("prefixed")}));
        // The long folder holds only the real file, so its GNUSparseFile folder is gone.
        QCOMPARE(folderNames(out + QStringLiteral("/long")),
                 QStringList{QString::fromLatin1(longName)});
        // Real size 2000 with map 1000,11: 1000 zero bytes, the 11 bytes of 'prefix data', then
        // 2000 − 1011 = 989 zero bytes.
        QCOMPARE(readFile(out + QStringLiteral("/prefixed/p.img")),
                 QByteArray(1000, '\0') + "prefix data" + QByteArray(989, '\0'));
        // Map 0,4 in 2000 bytes: 'long' followed by 1996 zero bytes.
        QCOMPARE(readFile(out + QStringLiteral("/long/") + QString::fromLatin1(longName)),
                 "long" + QByteArray(1996, '\0'));
        // Map 2000,4 in 3000 bytes: 2000 zero bytes, 'path', then 996 zero bytes.
        QCOMPARE(readFile(out + QStringLiteral("/by-path.img")),
                 QByteArray(2000, '\0') + "path" + QByteArray(996, '\0'));
        QCOMPARE(readFile(out + QStringLiteral("/late.img")),
                 readFile(fixture(QStringLiteral("late/late.img"))));
        // These three show the walk kept its place past a base-256 size, a header size of 0
        // replaced by a pax size record, and a 150-byte long link name.
        QCOMPARE(readFile(out + QStringLiteral("/base-256.bin")), QByteArray(1000, 'b'));
        QCOMPARE(readFile(out + QStringLiteral("/pax-size.bin")), QByteArray(1000, 'p'));
        QCOMPARE(readFile(out + QStringLiteral("/after-long-link.txt")), QByteArray("after"));
        // The old GNU sparse file with extension blocks comes out whole without any map from the
        // scanner.
        QCOMPARE(readFile(out + QStringLiteral("/many-segments.img")),
                 readFile(fixture(QStringLiteral("old/many-segments.img"))));
    }

    // Whether read from the file or from a pipe, a stream whose sparse members cannot be
    // trusted ends the scanner with its damage status.
    void refusesDamagedAndHostileStreams_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<int>("status");
        const auto row = [](const char* tag, const char* archive, int status) {
            QTest::newRow(tag) << QString::fromLatin1(archive) << status;
        };
        const int damaged = TarScanStatus::damaged;
        // The one valid row exits with 0 and prints one line; every other row must exit as
        // damaged.
        row("the hand-written sparse member that is right", "valid.tar", 0);
        row("a map beyond the real size", "beyond-real-size.tar", damaged);
        // Two 100-byte segments at 0 and 50 overlap.
        row("overlapping segments", "overlapping.tar", damaged);
        row("segments going back", "going-back.tar", damaged);
        row("lengths not adding up to the stored size", "lengths-not-adding-up.tar", damaged);
        row("a huge count", "huge-count.tar", damaged);
        row("a count the member's data cannot hold", "count-beyond-data.tar", damaged);
        // 9223372036854775808 is 2^63, one past the largest signed 64-bit value.
        row("a number beyond 63 bits", "number-beyond-63-bits.tar", damaged);
        row("an offset without its length", "odd-map.tar", damaged);
        row("a count other than the map's", "count-not-as-stated.tar", damaged);
        row("a map running into the padding", "map-in-the-padding.tar", damaged);
        // These three cut the stream at different depths: in the data, in the stored map, and
        // inside the first pax header.
        row("a stream cut in a member's data", "cut-in-the-data.tar", damaged);
        row("a stream cut in a map", "cut-in-the-map.tar", damaged);
        row("a stream cut in a pax header", "cut-in-a-pax-header.tar", damaged);
        row("an unknown dialect", "unknown-dialect.tar", damaged);
        row("keys of two dialects", "two-dialects.tar", damaged);
        row("sparse keys in a global header", "global-sparse-keys.tar", damaged);
        row("a sparse member named as a folder", "sparse-folder.tar", damaged);
        row("a sparse link", "sparse-link.tar", damaged);
        row("a pax record of a wrong length", "malformed-record.tar", damaged);
        row("two pax headers for one member", "two-pax-headers.tar", damaged);
        row("a wrong header checksum", "wrong-checksum.tar", damaged);
        row("headers without their member", "headers-without-member.tar", damaged);
    }
    void refusesDamagedAndHostileStreams() {
        QFETCH(QString, archive);
        QFETCH(int, status);
        // Each archive is scanned from the file and from a pipe, and both runs must end alike.
        for (const bool piped : {false, true}) {
            const SplitProcessResult run = scan(fixture(archive), piped);
            QCOMPARE(run.exitCode, status);
            // Damage is explained on standard error after the scanner's name; success prints one
            // line for the one member.
            if (status == TarScanStatus::damaged)
                QVERIFY(run.standardError.startsWith("vondle-tarscan: "));
            else
                QCOMPARE(run.standardOutput.count('\n'), 1);
        }
    }

    // The engine runs the scanner confined, on the archive's own descriptor or behind its gzip
    // decoder, and reads damage as the damaged-archive sentence either way.
    void runsConfinedOnTheArchiveAndBehindTheDecoder() {
        const QString archive = fixture(QStringLiteral("dot-1.0.tar"));
        // The direct scan gives the lines both confined runs must reproduce, one line for each
        // sparse source.
        const QByteArray expected = scan(archive, false).standardOutput;
        QCOMPARE(expected.count('\n'), sparseSources.size());
        CompressorSession session(bundled7zz());
        const OperationToken operation = session.begin();
        const auto scanner = [](int input, const QString& path) {
            CompressorCommand command;
            command.program = ResourceFolder::bundledTarScanner();
            command.standardInput = input;
            // The exit status and output are turned into an engine error through TarScanParser,
            // which is given the archive's path.
            command.failureMeaning = [path](int status, QByteArrayView output) {
                return TarScanParser::failureMeaning(status, output, path);
            };
            return command;
        };

        // The scanner reads the archive's own descriptor.
        const UniqueFd tar(::open(encoded(archive).constData(), O_RDONLY | O_CLOEXEC));
        QCOMPARE(session.run(scanner(tar.get(), archive), operation), expected);

        const UniqueFd packed(
            ::open(encoded(archive + QStringLiteral(".gz")).constData(), O_RDONLY | O_CLOEXEC));
        CompressorCommand decoder;
        decoder.program = ResourceFolder::bundledDecompressor();
        decoder.standardInput = packed.get();
        // Behind the decoder the scanner gets no descriptor of its own (-1), and runPiped returns
        // a list holding the scanner's output.
        QCOMPARE(session.runPiped(decoder, {scanner(-1, archive)}, operation),
                 QList<QByteArray>{expected});

        // Damage must come out as a failed command with the damaged-archive description, the same
        // text on both routes.
        const QString refused =
            QStringLiteral("commandFailed: ") +
            EngineError::recognisedCommandFailure(EngineMessages::damagedArchive())
                .errorDescription();
        const QString hostile = fixture(QStringLiteral("overlapping.tar"));
        const UniqueFd damaged(::open(encoded(hostile).constData(), O_RDONLY | O_CLOEXEC));
        QCOMPARE(outcomeOf([&] { session.run(scanner(damaged.get(), hostile), operation); }),
                 refused);
        const UniqueFd damagedPacked(
            ::open(encoded(hostile + QStringLiteral(".gz")).constData(), O_RDONLY | O_CLOEXEC));
        // The decoder command is reused with a new input descriptor.
        decoder.standardInput = damagedPacked.get();
        QCOMPARE(outcomeOf([&] { session.runPiped(decoder, {scanner(-1, hostile)}, operation); }),
                 refused);
    }

    void readsTheScannersLines() {
        QCOMPARE(TarScanParser::parse({}).size(), 0);
        // Each line gives the dialect, the stored and real paths in lowercase hexadecimal, the
        // real size, the stored size, the data offset, the segment count and that many
        // offset,length pairs. In the first line, segments 0,2 and 8,2 add up to the 4 stored
        // bytes.
        const QList<SparseMember> members = TarScanParser::parse(
            "0.0 61 61 10 4 0 2 0,2 8,2\n"
            "1.0 2e2f612f62 63 9223372036854775807 516 512 1 9223372036854775803,4\n"
            "0.1 ff 6263 0 0 0 0\n");
        QCOMPARE(members.size(), 3);
        const SparseMember& first = members.at(0);
        QCOMPARE(first.dialect, SparseMember::Dialect::Pax00);
        QCOMPARE(first.storedPath, QByteArray("a"));
        QCOMPARE(first.realPath, QByteArray("a"));
        QCOMPARE(first.realSize, 10);
        QCOMPARE(first.storedSize, 4);
        QCOMPARE(first.dataOffset, 0);
        QCOMPARE(first.segments.size(), 2);
        QCOMPARE(first.segments.at(1).offset, 8);
        QCOMPARE(first.segments.at(1).length, 2);
        // Data offset 512 plus its one 4-byte segment gives the stored size 516, and a segment at
        // max − 4 ends exactly at the largest real size.
        const SparseMember& second = members.at(1);
        QCOMPARE(second.dialect, SparseMember::Dialect::Pax10);
        QCOMPARE(second.storedPath, QByteArray("./a/b"));
        QCOMPARE(second.realPath, QByteArray("c"));
        QCOMPARE(second.realSize, std::numeric_limits<qint64>::max());
        QCOMPARE(second.dataOffset, 512);
        QCOMPARE(second.segments.first().offset, std::numeric_limits<qint64>::max() - 4);
        // A path byte that is not UTF-8 is kept as it is, and no segments are needed when every
        // size is zero.
        const SparseMember& third = members.at(2);
        QCOMPARE(third.dialect, SparseMember::Dialect::Pax01);
        QCOMPARE(third.storedPath, QByteArray("\xff"));
        QCOMPARE(third.realPath, QByteArray("bc"));
        QVERIFY(third.segments.isEmpty());
    }

    void refusesMalformedLines_data() {
        // Each row breaks one rule of the line format, and any one of them makes the whole output
        // unusable.
        QTest::addColumn<QByteArray>("output");
        const auto row = [](const char* tag, const char* output) {
            QTest::newRow(tag) << QByteArray(output);
        };
        row("no newline at the end", "0.0 61 61 10 0 0 0");
        row("an empty line", "\n");
        row("an unknown dialect", "2.0 61 61 10 0 0 0\n");
        row("uppercase hexadecimal", "0.0 4A 4a 10 0 0 0\n");
        row("an odd count of hexadecimal digits", "0.0 616 61 10 0 0 0\n");
        row("an empty path", "0.0  61 10 0 0 0\n");
        // 6100 ends in a zero byte.
        row("a zero byte in a path", "0.0 6100 61 10 0 0 0\n");
        row("a leading zero", "0.0 61 61 010 0 0 0\n");
        row("a sign", "0.0 61 61 +10 0 0 0\n");
        row("a number beyond 63 bits", "0.0 61 61 9223372036854775808 0 0 0\n");
        // Two segments are counted but only one is given.
        row("fewer segments than counted", "0.0 61 61 10 4 0 2 0,4\n");
        row("more segments than counted", "0.0 61 61 10 4 0 1 0,2 2,2\n");
        row("a count beyond the limit", "0.0 61 61 10 0 0 2000000\n");
        // In the 0.1 dialect the data offset must be 0.
        row("a data offset in 0.1", "0.1 61 61 10 4 2 1 0,2\n");
        // A data offset of 8 lies past the 4 stored bytes.
        row("a data offset beyond the stored bytes", "1.0 61 61 10 4 8 0\n");
        row("overlapping segments", "0.0 61 61 10 4 0 2 0,2 1,2\n");
        // 8 + 4 = 12 goes past the real size of 10.
        row("a segment beyond the real size", "0.0 61 61 10 4 0 1 8,4\n");
        // Segments of 3 bytes stand against 4 stored bytes.
        row("lengths not adding up", "0.0 61 61 10 4 0 1 0,3\n");
        row("a segment without its comma", "0.0 61 61 10 4 0 1 04\n");
        row("two spaces", "0.0 61  61 10 0 0 0\n");
        row("a trailing space", "0.0 61 61 10 0 0 0 \n");
    }
    void refusesMalformedLines() {
        QFETCH(QByteArray, output);
        // Every malformed output gives the same failure, the cannot-verify message.
        QCOMPARE(outcomeOf([&] { TarScanParser::parse(output); }),
                 QStringLiteral("failed: ") + EngineMessages::cannotVerifyUnpacked());
    }

    // A member that cannot be expanded is refused before anything is written, also for the
    // members before it, and nothing outside the tree is touched.
    void refusesMembersItCannotExpand_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("real");
        QTest::addColumn<qint64>("storedSize");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char* tag, const char* stored, const char* real,
                            qint64 storedSize, const char* shown) {
            QTest::newRow(tag) << QByteArray(stored) << QByteArray(real) << storedSize
                               << QString::fromUtf8(shown);
        };
        row("a missing condensed file", "GNUSparseFile.7/none.img", "none.img", 8, "none.img");
        // The condensed file on disk has 8 bytes, not 9.
        row("a condensed file of another size", "GNUSparseFile.7/b.img", "b.img", 9, "b.img");
        row("a folder for the condensed file", "folder", "b.img", 8, "b.img");
        row("a link for the condensed file", "GNUSparseFile.7/link.img", "b.img", 8, "b.img");
        // linked leads to outside/b.img, which has the right size but lies outside the tree.
        row("a link on the way to the condensed file", "linked/b.img", "b.img", 8, "b.img");
        row("a real path taken by a file", "GNUSparseFile.7/b.img", "taken.txt", 8, "taken.txt");
        row("a real path taken by a dangling link", "GNUSparseFile.7/b.img", "dangling", 8,
            "dangling");
        // './a.img' is the first member's real path; the message shows it without './'.
        row("a real path taken by the member before", "GNUSparseFile.7/b.img", "./a.img", 8,
            "a.img");
        row("a real path in a missing folder", "GNUSparseFile.7/b.img", "missing/b.img", 8,
            "missing/b.img");
        row("a link on the way to the real path", "GNUSparseFile.7/b.img", "linked/c.img", 8,
            "linked/c.img");
        row("a real path climbing out", "GNUSparseFile.7/b.img", "../b.img", 8, "../b.img");
        // An absolute path is shown without its leading slash.
        row("an absolute real path", "GNUSparseFile.7/b.img", "/tmp/b.img", 8, "tmp/b.img");
    }
    void refusesMembersItCannotExpand() {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, real);
        QFETCH(qint64, storedSize);
        QFETCH(QString, shown);
        const QString tree = refusalTree();
        const QString base = QFileInfo(tree).path();
        const auto before = treeFingerprint(base);
        // The first member is valid, so an expander that wrote as it went would leave a.img
        // behind. The base's fingerprint, outside folder included, must still be unchanged.
        const QList<SparseMember> members = {member("./GNUSparseFile.7/a.img", "a.img", 8),
                                             member(stored, real, storedSize)};
        QCOMPARE(outcomeOfExpanding(tree, members),
                 QStringLiteral("invalidInput: 不支持稀疏文件：") + shown);
        QCOMPARE(treeFingerprint(base), before);
    }

    // The condensed file goes, and its folder stays while it holds anything else.
    void keepsASparseFolderThatHoldsMore() {
        const QString tree = refusalTree();
        // Only a.img is expanded, so b.img and link.img keep the GNUSparseFile folder.
        QCOMPARE(outcomeOfExpanding(tree, {member("./GNUSparseFile.7/a.img", "a.img", 8)}),
                 QStringLiteral("ok"));
        // 10 zero bytes, 'abcdefgh' and 82 zero bytes make the real size of 100.
        QCOMPARE(readFile(tree + QStringLiteral("/a.img")),
                 QByteArray(10, '\0') + "abcdefgh" + QByteArray(82, '\0'));
        QCOMPARE(folderNames(tree + QStringLiteral("/GNUSparseFile.7")),
                 (QStringList{QStringLiteral("b.img"), QStringLiteral("link.img")}));
    }

    void stopsWhenCancelled() {
        const QString tree = refusalTree();
        const auto before = treeFingerprint(tree);
        const auto state = std::make_shared<EngineState>();
        // The engine is cancelled before the call, so expansion must stop before changing
        // anything.
        state->cancelled = true;
        QCOMPARE(outcomeOfExpanding(tree, {member("GNUSparseFile.7/a.img", "a.img", 8)},
                                    CancellationPoll(state, {})),
                 QStringLiteral("cancelled"));
        QCOMPARE(treeFingerprint(tree), before);
    }

    // A volume that fills up fails the expansion with the platform's error, and the half-written
    // file goes.
    void passesOnTheErrorOfAFullVolume() {
        const SmallVolume volume(freshFolder() + QStringLiteral("/volume"), 1 * mebibyte);
        // The test is skipped when a 1 MiB volume cannot be made here.
        if (!volume.problem().isEmpty())
            QSKIP(qPrintable(volume.problem()));
        const qint64 size = 700 * 1024;
        writeFile(volume.path() + QStringLiteral("/GNUSparseFile.7/big.img"), randomBytes(size, 3));
        SparseMember big = member("GNUSparseFile.7/big.img", "big.img", size);
        // 700 KiB already sit on a 1 MiB volume, so writing them again inside a 4 MiB real file
        // must run out of room.
        big.realSize = 4 * mebibyte;
        // The platform error comes out as a FileError carrying ENOSPC, not as an EngineError.
        const std::optional<FileError> error =
            thrownBy<FileError>([&] { SparseExpander::expand(volume.path(), {big}, {}); });
        QVERIFY(error);
        QCOMPARE(error->code().value(), ENOSPC);
        // The half-written big.img at the top is removed, while the condensed file stays.
        QCOMPARE(folderNames(volume.path()), QStringList{QStringLiteral("GNUSparseFile.7")});
        QCOMPARE(folderNames(volume.path() + QStringLiteral("/GNUSparseFile.7")),
                 QStringList{QStringLiteral("big.img")});
    }

    void refusesArguments() {
        const SplitProcessResult run =
            runProcessSplit(ResourceFolder::bundledTarScanner(), {QStringLiteral("--help")});
        // Any argument, --help included, is refused with the usage status.
        QCOMPARE(run.exitCode, TarScanStatus::usage);
    }
};

QTEST_GUILESS_MAIN(TestSparseMembers)
#include "tst_sparsemembers.moc"
