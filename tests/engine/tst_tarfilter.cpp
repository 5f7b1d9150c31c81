/*
 * Tests the bundled TAR scanner run with --without-records, which copies a TAR stream and cuts its
 * metadata records. A Python script writes fixture archives using tarfile, raw headers and GNU
 * tar. For each archive with records it also writes an .expected file: the archive with exactly
 * each record's byte ranges removed. The tests compare the scanner's output with that file,
 * reading the archive both directly and through a pipe, and unpack the output with the compressor
 * to compare trees. Further tests check that damaged streams end with the damaged status and that
 * a stream over 4 GiB passes in bounded memory. Others check that a closed reader ends the scanner
 * by SIGPIPE, that the engine's piped session runs it ahead of the compressor, and that stray
 * arguments get the usage status.
 */
#include "common/EngineTestSupport.h"
#include "common/TestSupport.h"
#include "engine/EngineError.h"
#include "engine/EngineMessages.h"
#include "engine/ResourceFolder.h"
#include "engine/files/UniqueFd.h"
#include "engine/runner/CompressorArguments.h"
#include "engine/runner/CompressorSession.h"
#include "engine/tarscan/TarScanStatus.h"
#include "engine/unpack/TarScanParser.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace vondle;
using namespace vondle::test;

namespace {

// A tree of files and folders, and TARs of it written member by member with tarfile (raw headers
// where tarfile cannot write what a case needs), with records among the members. Each record's
// bytes are noted as they are written, so NAME.expected is the archive less exactly those bytes;
// TARs without records are written alone. GNU tar writes a volume label of its own, and the
// sparse members.
const char* const fixtures = R"py(
import io, os, random, subprocess, tarfile

rng = random.Random(23)
long_folder = 'd' * 60
tree = {
    'docs': None,
    'docs/a.txt': b'alpha\n',
    'docs/deep': None,
    'docs/deep/b.bin': rng.randbytes(400000),
    'top.txt': b'top\n',
    'empty': None,
    '文件夹': None,
    '文件夹/说明.txt': '中文\n'.encode(),
    long_folder: None,
    long_folder + '/' + 'l' * 90 + '.txt': b'a name that only a prefix or an extension holds\n',
}
for name, data in tree.items():
    path = os.path.join('src', name)
    if data is None:
        os.makedirs(path, exist_ok=True)
    else:
        with open(path, 'wb') as out:
            out.write(data)

def header(name, size, kind=b'0', size_field=None):
    block = bytearray(512)
    block[0:len(name)] = name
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

class Archive:
    def __init__(self, name, form, **options):
        self.name = name
        self.out = io.BytesIO()
        self.tar = tarfile.open(fileobj=self.out, mode='w', format=form, **options)
        self.cuts = []

    def members(self, names=tree):
        for name in names:
            self.tar.add(os.path.join('src', name), arcname=name, recursive=False)

    def record(self, kind, name, data=b'', **fields):
        info = tarfile.TarInfo(name)
        info.type = kind
        info.size = len(data)
        info.mtime = 1700000000
        for field, value in fields.items():
            setattr(info, field, value)
        start = self.tar.offset
        self.tar.addfile(info, io.BytesIO(data))
        self.cuts.append((start, self.tar.offset))

    def raw(self, data, cut=False):
        start = self.tar.offset
        self.tar.fileobj.write(data)
        self.tar.offset += len(data)
        if cut:
            self.cuts.append((start, self.tar.offset))

    def close(self, tail=b''):
        self.tar.close()
        data = self.out.getvalue() + tail
        write(self.name + '.tar', data)
        if self.cuts:
            write(self.name + '.expected', without(data, self.cuts))

def without(data, cuts):
    kept, at = b'', 0
    for start, end in cuts:
        kept += data[at:start]
        at = end
    return kept + data[at:]

def write(name, data):
    with open(name, 'wb') as out:
        out.write(data)

acl = b'user::rw-,user:ann:r--,group::r--,mask:r--,other:---\0'

# Solaris tar writes a file's or a folder's access list under its name just before it.
a = Archive('access-lists', tarfile.USTAR_FORMAT)
for name, data in tree.items():
    a.record(b'A', name, acl)
    a.members([name])
a.close()

a = Archive('volume-label', tarfile.GNU_FORMAT)
a.record(b'V', 'Backup of 2024-05-01')
a.members()
a.close()

a = Archive('label-named-like-a-folder', tarfile.GNU_FORMAT)
a.record(b'V', 'docs')
a.members()
a.close()

a = Archive('attributes-inodes-and-names', tarfile.GNU_FORMAT)
a.record(b'N', 'names', b'\0'.join(name.encode() for name in tree) * 20)
a.members(['docs', 'docs/a.txt'])
a.record(b'E', 'docs/a.txt', b'user.comment=x\0')
a.record(b'I', 'docs/deep', rng.randbytes(300000))
a.members(list(tree)[2:])
a.close()

# tarfile gives the long and the non-ASCII names a pax header of their own, as it does the
# members'.
a = Archive('records-with-pax-headers', tarfile.PAX_FORMAT)
a.record(b'A', long_folder + '/' + 'l' * 90 + '.txt', acl)
a.members(list(tree)[:5])
a.record(b'V', '卷标')
a.record(b'A', 'top.txt', acl, pax_headers={'comment': 'an access list'})
a.members(list(tree)[5:])
a.close()

a = Archive('records-with-long-names', tarfile.GNU_FORMAT)
a.record(b'A', long_folder + '/' + 'l' * 90 + '.txt', acl)
a.members(list(tree)[:3])
a.record(b'N', 'n' * 150, b'names\0', linkname='k' * 150)
a.record(b'E', 'e' * 101, b'user.x=1\0')
a.members(list(tree)[3:])
a.close()

# The record's header holds no size; its pax header does, and a global header among its headers
# goes with it.
a = Archive('records-sized-by-pax-headers', tarfile.PAX_FORMAT)
a.members(list(tree)[:4])
a.raw(pax([(b'size', b'2000')]) + header(b'docs/deep', 0, b'A') + padded(rng.randbytes(2000)),
      cut=True)
a.raw(pax([(b'comment', b'mine')]) + pax([(b'comment', b'everyone')], b'g') +
      header(b'top.txt', 0, b'E', size_field=b' ' * 12), cut=True)
a.members(list(tree)[4:])
a.close()

a = Archive('global-header-before-a-label', tarfile.PAX_FORMAT,
            pax_headers={'comment': 'global'})
a.record(b'V', 'label')
a.members()
a.close()

a = Archive('records-at-the-end', tarfile.GNU_FORMAT)
a.members()
a.record(b'A', 'top.txt', acl)
a.record(b'I', 'top.txt', rng.randbytes(1000))
a.close(tail=b'junk after the end blocks' + rng.randbytes(3000))

# GNU tar's own volume label; old GNU sparse members, with extension blocks, go in a TAR of their
# own, since the compressor cannot unpack them from a pipe.
os.makedirs('gnu', exist_ok=True)
with open('gnu/holes.img', 'wb') as out:
    for i in range(12):
        out.seek(i * 65536)
        out.write(rng.randbytes(4096))
    out.truncate(12 * 65536 + 8192)
with open('gnu/plain.txt', 'wb') as out:
    out.write(b'plain\n')
subprocess.run(['tar', '--format=gnu', '--label=Monday', '-cf', 'gnu-label.tar', '-C', 'gnu', '.'],
               check=True)
with open('gnu-label.tar', 'rb') as tar:
    data = tar.read()
assert data[156:157] == b'V'
write('gnu-label.expected', data[512:])

# Without records.
a = Archive('plain-pax', tarfile.PAX_FORMAT, pax_headers={'comment': 'global'})
a.members()
for kind, name, link in ((tarfile.SYMTYPE, 'link', 's' * 120), (tarfile.LNKTYPE, 'hard', 'top.txt')):
    info = tarfile.TarInfo(name)
    info.type, info.linkname = kind, link
    a.tar.addfile(info)
a.close()
a = Archive('plain-gnu', tarfile.GNU_FORMAT)
a.members()
info = tarfile.TarInfo('g' * 130)
info.type, info.linkname = tarfile.SYMTYPE, 'h' * 130
a.tar.addfile(info)
a.close(tail=b'junk after the end blocks')
subprocess.run(['tar', '--format=gnu', '--sparse', '-cf', 'gnu-sparse.tar', '-C', 'gnu', '.'],
               check=True)
subprocess.run(['tar', '--format=posix', '--sparse', '--sparse-version=1.0', '-cf',
                'pax-sparse.tar', '-C', 'gnu', '.'], check=True)
member = header(b'a.txt', 700) + padded(rng.randbytes(700))
write('no-end-blocks.tar', member)
write('empty-stream.tar', b'')
write('only-end-blocks.tar', b'\0' * 10240)
# What the compressor walks past, and takes as the last word: the last size of a pax header, the
# last pax header before a member. Taking any other would lose the next header.
write('size-given-twice.tar', pax([(b'size', b'100'), (b'size', b'700')]) + member + b'\0' * 1024)
write('two-pax-headers.tar', pax([(b'size', b'100')]) + pax([(b'path', b'b.txt')]) + member +
      b'\0' * 1024)
write('odd-extensions.tar', header(b'././@LongLink', 4, b'L') + padded(b'abc\0junk') +
      header(b'././@LongLink', 4, b'L') + padded(b'def\0') +
      pax([(b'GNU.sparse.size', b'1')], b'g') + pax([(b'path', b'x')]) +
      pax([(b'comment', b'g')], b'g') + member + b'\0' * 1024)

# Damaged.
acl_record = header(b'top.txt', len(acl), b'A') + padded(acl)
pax_record = pax([(b'path', b'p' * 200)]) + acl_record
write('cut-in-a-header.tar', member + acl_record + member[:300])
write('cut-in-a-member.tar', acl_record + member[:900])
write('cut-in-a-record.tar', member + acl_record[:600])
write('cut-in-a-records-pax-header.tar', member + pax_record[:700])
write('wrong-checksum.tar', acl_record + member[:148] + b'0000000\0' + member[156:] + b'\0' * 1024)
write('malformed-size.tar', acl_record + header(b'a.txt', 0, size_field=b'12x45670000\0') +
      b'\0' * 1024)
write('headers-without-member.tar', member + pax([(b'path', b'a')]) + b'\0' * 1024)
write('malformed-pax-header.tar', header(b'PaxHeaders/a', 22, b'x') +
      padded(b'99 path=aaaaaaaaaaaa\n') + acl_record + b'\0' * 1024)
write('record-beyond-the-stream.tar', member + header(b'top.txt', 1 << 20, b'A') + b'x' * 4096)
)py";

// The pieces of a stream with a member of 4.5 GiB, more than 32 bits can count, and a record and
// a member after it, the member's data zeros in between. And a TAR whose extension header of 80
// MiB, all hole, is beyond what the filter holds before a member.
const char* const hugeFixtures = R"py(
import tarfile

def gnu(name, size, kind=tarfile.REGTYPE):
    info = tarfile.TarInfo(name)
    info.size, info.type = size, kind
    return info.tobuf(tarfile.GNU_FORMAT)

def padded(data):
    return data + b'\0' * (-len(data) % 512)

def write(name, data):
    with open(name, 'wb') as out:
        out.write(data)

after = gnu('after.txt', 5) + padded(b'after') + b'\0' * 1024
write('huge-head', gnu('huge.img', 9 << 29))
write('huge-rest', gnu('huge.img', 4, b'A') + padded(b'acl\0') + after)
write('huge.expected-tail', b'\0' * 2048 + after)
write('huge.expected-size', b'%d' % (512 + (9 << 29) + len(after)))
with open('held.tar', 'wb') as out:
    out.write(gnu('././@LongLink', 80 << 20, b'K'))
    out.seek(80 << 20, 1)
    out.write(after)
)py";

// The stream of the pieces, for a shell.
const QString hugeStream =
    QStringLiteral("cat huge-head && head -c 4831838208 /dev/zero && cat huge-rest");

// Runs the filter on the stream of the pieces, written by a thread of its own, and on held.tar,
// and reads what it writes without holding it: the status, how many bytes came out and the last
// of them, and the largest the filter's memory grew.
const char* const streamingRun = R"py(
import fcntl, json, os, resource, subprocess, sys, threading

def read(name):
    with open(name, 'rb') as piece:
        return piece.read()

def feed(pipe):
    zeros = memoryview(bytearray(1 << 20))
    with pipe:
        pipe.write(read('huge-head'))
        for _ in range(9 << 9):
            pipe.write(zeros)
        pipe.write(read('huge-rest'))

def run(source):
    child = subprocess.Popen([sys.argv[1], '--without-records'], stdin=source or subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
    # Larger pipes, as the engine's own, save switches between the three.
    for pipe in (child.stdin, child.stdout):
        if pipe:
            fcntl.fcntl(pipe.fileno(), fcntl.F_SETPIPE_SZ, 1 << 20)
    feeder = None
    if source is None:
        feeder = threading.Thread(target=feed, args=(child.stdin,))
        feeder.start()
    output = os.fdopen(child.stdout.fileno(), 'rb', buffering=0, closefd=False)
    piece = memoryview(bytearray(1 << 20))
    count, tail = 0, b''
    while True:
        got = output.readinto(piece)
        if not got:
            break
        count += got
        tail = (tail + piece[max(0, got - 4096):got])[-4096:]
    if feeder:
        feeder.join()
    return {'status': child.wait(), 'count': count, 'tail': tail.hex()}

results = {'huge': run(None)}
with open('held.tar', 'rb') as held:
    results['held'] = run(held)
results['peak'] = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print(json.dumps(results))
)py";

// The option every run passes; refusesArguments checks that a second argument or a misspelt option
// is refused.
const QString withoutRecords = QStringLiteral("--without-records");

} // namespace

// vondle-tarscan --without-records: a TAR stream less its metadata records (access lists,
// extended attributes, inode metadata, names records, volume labels), which the compressor would
// write as files, a folder's in the folder's way; every other byte unchanged.
class TestTarFilter final : public QObject {
    Q_OBJECT

private:
    // Fixtures live in m_dir, where the scripts wrote them.
    QString fixture(const QString& name) const { return m_dir.filePath(name); }

    QString freshFolder() {
        // Each call makes a new numbered folder (row1, row2, ...), so trees unpacked by different
        // rows never mix.
        const QString folder = m_dir.filePath(QStringLiteral("row%1").arg(++m_rows));
        QDir().mkpath(folder);
        return folder;
    }

    // The filter on the archive file itself, or on a pipe of its bytes.
    static SplitProcessResult filter(const QString& archive, bool piped) {
        // The piped form feeds the archive's bytes over a pipe, which cannot be rewound; the other
        // hands over the archive file. Every test runs both, so the two input paths must behave
        // the same.
        const QString program = ResourceFolder::bundledTarScanner();
        return piped ? runProcessSplit(program, {withoutRecords}, readFile(archive))
                     : runProcessOnFile(program, {withoutRecords}, archive);
    }

    // The compressor unpacks a stream as the engine has it unpack a TAR from a pipe.
    static bool unpack(const QByteArray& stream, const QString& into) {
        // streamExtract gives the arguments the engine uses to unpack a TAR from standard input;
        // the compressor's output is logged when it fails, to explain the false result.
        const ProcessResult run =
            runProcess(bundled7zz(), CompressorArguments::streamExtract(into), stream);
        if (run.exitCode != 0)
            qWarning("7zz failed: %s", run.output.constData());
        return run.exitCode == 0;
    }

    // Holds the huge-stream pieces and held.tar, apart from the other fixtures.
    QString hugeFolder() const { return m_dir.filePath(QStringLiteral("huge")); }

    // Holds every fixture and every row's unpacked folder for the whole test run.
    QTemporaryDir m_dir;
    // Numbers the folders freshFolder makes.
    int m_rows = 0;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // The script writes src/, gnu/ and each NAME.tar, plus NAME.expected where records were
        // cut, into m_dir. It calls tar for the GNU label and sparse fixtures, so GNU tar must be
        // installed.
        QVERIFY(runPython(QString::fromUtf8(fixtures), m_dir.path()));
        QVERIFY(QDir().mkpath(hugeFolder()));
        // Only pieces are stored: a header claiming 9 << 29 = 4831838208 bytes, the record and the
        // member after it, and held.tar, whose 80 MiB header is made a hole by seeking. The zeros
        // in between are streamed, never written.
        QVERIFY(runPython(QString::fromUtf8(hugeFixtures), hugeFolder()));
    }

    // Read from the file or from a pipe, the stream comes out as the archive less exactly its
    // records' bytes, and the compressor unpacks it to the tree it was made of, no record
    // written: no access list in a folder's way, no stray label.
    void cutsTheRecordsAndNothingElse_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tree");
        const auto row = [](const char* tag, const char* name, const char* tree) {
            QTest::newRow(tag) << QString::fromLatin1(name) << QString::fromLatin1(tree);
        };
        row("access lists before files and folders", "access-lists", "src");
        row("a volume label", "volume-label", "src");
        // A label whose text is docs must be cut, not mistaken for the folder member of the same
        // name.
        row("a label named like a folder member", "label-named-like-a-folder", "src");
        row("extended attributes, inode metadata, names", "attributes-inodes-and-names", "src");
        row("records with pax headers of their own", "records-with-pax-headers", "src");
        row("records with long names and links of their own", "records-with-long-names", "src");
        // These records take their size from a pax header, one with a blank size field of its own,
        // so the scanner must use the pax size to find the next header.
        row("records sized by their pax headers", "records-sized-by-pax-headers", "src");
        row("a global header before a label", "global-header-before-a-label", "src");
        // Bytes after the end blocks are kept; the expected file keeps the same tail.
        row("records at the end, junk after it", "records-at-the-end", "src");
        // This archive unpacks to the gnu folder: GNU tar's label is cut, and holes.img is an
        // ordinary member here.
        row("GNU tar's own label", "gnu-label", "gnu");
    }
    void cutsTheRecordsAndNothingElse() {
        QFETCH(QString, name);
        QFETCH(QString, tree);
        const QString archive = fixture(name + QStringLiteral(".tar"));
        const QByteArray expected = readFile(fixture(name + QStringLiteral(".expected")));
        // Every row has records to cut, so the expected file must exist and differ from the
        // archive.
        QVERIFY(!expected.isEmpty());
        QVERIFY(expected != readFile(archive));
        for (const bool piped : {false, true}) {
            const SplitProcessResult run = filter(archive, piped);
            QVERIFY2(run.exitCode == TarScanStatus::scanned, run.standardError.constData());
            // Byte-for-byte equality fails whether too little is cut or a neighbouring header is
            // cut with a record.
            QVERIFY(run.standardOutput == expected);
        }
        const QString out = freshFolder();
        QVERIFY(unpack(expected, out));
        // Unpacking the output must rebuild exactly the source tree: no record survives as a file
        // and no member is lost.
        QCOMPARE(treeFingerprint(out), treeFingerprint(fixture(tree)));
    }

    // Without records the stream comes out byte for byte, whatever the compressor walks past
    // that the sparse scan refuses, and whatever follows the end blocks.
    void passesAStreamWithoutRecordsUnchanged_data() {
        QTest::addColumn<QString>("name");
        const auto row = [](const char* tag, const char* name) {
            QTest::newRow(tag) << QString::fromLatin1(name);
        };
        row("pax headers, a global one, links", "plain-pax");
        row("GNU long names and links, junk after the end", "plain-gnu");
        // Sparse members pass through unchanged; these rows are compared as bytes, not unpacked.
        row("old GNU sparse members", "gnu-sparse");
        row("pax sparse members", "pax-sparse");
        row("no end blocks", "no-end-blocks");
        // An empty input must count as scanned and give empty output.
        row("an empty stream", "empty-stream");
        row("end blocks only", "only-end-blocks");
        // The fixture's pax header gives 100 and then 700; the member holds 700 bytes, so only the
        // last size leads to the next header.
        row("a size given twice", "size-given-twice");
        row("two pax headers for one member", "two-pax-headers");
        row("odd long names and global headers", "odd-extensions");
    }
    void passesAStreamWithoutRecordsUnchanged() {
        QFETCH(QString, name);
        const QString archive = fixture(name + QStringLiteral(".tar"));
        for (const bool piped : {false, true}) {
            const SplitProcessResult run = filter(archive, piped);
            QVERIFY2(run.exitCode == TarScanStatus::scanned, run.standardError.constData());
            // The output must equal the input exactly, including anything after the end blocks.
            QVERIFY(run.standardOutput == readFile(archive));
        }
    }

    // Whatever makes the place of the next header uncertain ends the filter with its damage
    // status, read from the file or from a pipe.
    void refusesWhatItCannotWalkPast_data() {
        QTest::addColumn<QString>("name");
        const auto row = [](const char* tag, const char* name) {
            QTest::newRow(tag) << QString::fromLatin1(name);
        };
        row("a cut header", "cut-in-a-header");
        row("a member's data cut", "cut-in-a-member");
        row("a record's data cut", "cut-in-a-record");
        row("a record's pax header cut", "cut-in-a-records-pax-header");
        row("a wrong checksum", "wrong-checksum");
        row("a malformed size", "malformed-size");
        // A pax header followed by end blocks has no member to apply to.
        row("headers without their member", "headers-without-member");
        row("a malformed pax header", "malformed-pax-header");
        // The record header claims 1 << 20 = 1048576 bytes, but only 4096 follow.
        row("a record's size beyond the stream", "record-beyond-the-stream");
    }
    void refusesWhatItCannotWalkPast() {
        QFETCH(QString, name);
        for (const bool piped : {false, true}) {
            const SplitProcessResult run = filter(fixture(name + QStringLiteral(".tar")), piped);
            // Damage has a status of its own, separate from scanned and usage, whichever way the
            // input arrives.
            QCOMPARE(run.exitCode, TarScanStatus::damaged);
            // Every message starts with the program's name.
            QVERIFY(run.standardError.startsWith("vondle-tarscan: "));
        }
    }

    // A member larger than memory streams through in bounded memory, and the record after it
    // is cut where it lies; extension headers beyond what is held end the filter as damage
    // rather than fill its memory.
    void streamsInBoundedMemory() {
        QProcess python;
        python.setWorkingDirectory(hugeFolder());
        // The script reads the scanner's path from sys.argv[1] and builds the huge stream itself
        // from the pieces.
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"), QString::fromUtf8(streamingRun),
                      ResourceFolder::bundledTarScanner(), hugeStream});
        // Up to 300 s for about 4.5 GiB through two pipes.
        QVERIFY(python.waitForFinished(300'000));
        QCOMPARE(python.exitCode(), 0);
        const QJsonObject results =
            QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        const QJsonObject streamed = results.value(QStringLiteral("huge")).toObject();
        QCOMPARE(streamed.value(QStringLiteral("status")).toInt(-1), TarScanStatus::scanned);
        // Everything but the record comes out: the 512-byte huge header, its 4831838208 bytes, and
        // the after member with the end blocks (512 + 512 + 1024 = 2048). That is 4831840768 in
        // all, the sum the fixture wrote.
        QCOMPARE(streamed.value(QStringLiteral("count")).toInteger(),
                 readFile(hugeFolder() + QStringLiteral("/huge.expected-size")).toLongLong());
        // The last 4096 bytes out are 2048 zeros from the huge member and then the after member,
        // so the record that lay between them was cut.
        QCOMPARE(QByteArray::fromHex(streamed.value(QStringLiteral("tail")).toString().toLatin1()),
                 readFile(hugeFolder() + QStringLiteral("/huge.expected-tail")));
        // held.tar's 80 MiB extension header is more than the scanner holds before a member, so
        // the run ends as damaged.
        QCOMPARE(results.value(QStringLiteral("held"))
                     .toObject()
                     .value(QStringLiteral("status"))
                     .toInt(-1),
                 TarScanStatus::damaged);
        // In KiB; the Python it was forked from counts too.
        const qint64 peak = results.value(QStringLiteral("peak")).toInteger();
        // The peak is the largest single child's resident size. Staying under 64 * 1024 KiB while
        // 4.5 GiB passed shows the data was streamed, not held.
        QVERIFY2(peak > 0 && peak < 64 * 1024, qPrintable(QString::number(peak)));
    }

    // A reader that went away ends the filter by SIGPIPE, even when its parent ignored the
    // signal.
    void readerGoingAwayEndsItByBrokenPipe() {
        QProcess shell;
        shell.setWorkingDirectory(hugeFolder());
        // trap '' PIPE starts the pipeline's commands with SIGPIPE ignored, since an ignored
        // signal stays ignored across exec. $0 is the scanner's path passed after the script. head
        // exits after one byte and closes the pipe. PIPESTATUS[1] is the scanner's exit status.
        shell.start(QStringLiteral("bash"),
                    {QStringLiteral("-c"),
                     QStringLiteral("trap '' PIPE; { %1; } | \"$0\" --without-records | "
                                    "head -c 1 > /dev/null; echo ${PIPESTATUS[1]}")
                         .arg(hugeStream),
                     ResourceFolder::bundledTarScanner()});
        QVERIFY(shell.waitForFinished(60'000));
        // 141 is 128 + 13, the shell's code for death by signal 13, SIGPIPE; an ordinary exit with
        // an error status would fail here.
        QCOMPARE(shell.readAllStandardOutput().trimmed(), QByteArray("141"));
    }

    // The engine runs the filter confined on the archive's descriptor, with the compressor
    // unpacking what it writes, and reads its damage as the damaged-archive sentence.
    void runsConfinedAheadOfTheCompressor() {
        CompressorSession session(bundled7zz());
        // One operation token serves both runs of this session.
        const OperationToken operation = session.begin();
        const auto run = [&](const QString& archive, const QString& out) {
            // Opened here and given to the scanner as its standard input, as the engine does; it
            // stays open until run returns.
            const UniqueFd input(::open(encoded(archive).constData(), O_RDONLY | O_CLOEXEC));
            CompressorCommand source;
            source.program = ResourceFolder::bundledTarScanner();
            source.arguments = {withoutRecords};
            source.standardInput = input.get();
            // Turns the scanner's status and output into the engine's error for this archive; this
            // is how damage becomes the sentence compared below.
            source.failureMeaning = [archive](int status, QByteArrayView output) {
                return TarScanParser::failureMeaning(status, output, archive);
            };
            CompressorCommand unpacker;
            // Only the unpacker's arguments and writable root are set here; out is both its target
            // and its writableRoot.
            unpacker.arguments = CompressorArguments::streamExtract(out);
            unpacker.writableRoot = out;
            // The scanner's output is piped into the single unpacker.
            session.runPiped(source, {unpacker}, operation);
        };

        const QString out = freshFolder();
        // The outcome is compared as text; "ok" means the piped run succeeded.
        QCOMPARE(outcomeOf([&] { run(fixture(QStringLiteral("access-lists.tar")), out); }),
                 QStringLiteral("ok"));
        QCOMPARE(treeFingerprint(out), treeFingerprint(fixture(QStringLiteral("src"))));

        // The wrong checksum makes the scanner report damage. The engine turns that into a
        // recognised command failure carrying the damaged-archive message, not the compressor's
        // own error.
        QCOMPARE(
            outcomeOf([&] { run(fixture(QStringLiteral("wrong-checksum.tar")), freshFolder()); }),
            QStringLiteral("commandFailed: ") +
                EngineError::recognisedCommandFailure(EngineMessages::damagedArchive())
                    .errorDescription());
    }

    void refusesArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("a second argument") << QStringList{withoutRecords, QStringLiteral("x")};
        // A near miss of the real option is refused, not taken as a prefix of it.
        QTest::newRow("another option") << QStringList{QStringLiteral("--without-record")};
    }
    void refusesArguments() {
        QFETCH(QStringList, arguments);
        const SplitProcessResult run =
            runProcessSplit(ResourceFolder::bundledTarScanner(), arguments);
        // A bad argument ends with the usage status, before any input is read.
        QCOMPARE(run.exitCode, TarScanStatus::usage);
        // The refusal message names the option the scanner expects.
        QVERIFY(run.standardError.contains("--without-records"));
    }
};

QTEST_GUILESS_MAIN(TestTarFilter)
#include "tst_tarfilter.moc"
