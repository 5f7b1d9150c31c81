/*
 * Runs the bundled decompressor as a separate process on fixture files. A Python script writes
 * those files into a temporary folder once, in initTestCase, before any case runs. Each case feeds
 * a file as standard input, or relays it through a pipe with runProcessSplit, then judges the exit
 * code, the bytes on standard output and the lines on standard error. The data-driven table pairs
 * each fixture with the status it must end with and, on success, the file its output must equal.
 * Further cases check the percent lines of --progress, input relayed through a pipe, and death by
 * SIGPIPE once the reader leaves.
 */
#include "common/TestSupport.h"
#include "engine/ResourceFolder.h"
#include "engine/decompressor/DecompressorStatus.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vondle;
using vondle::test::readFile;
using vondle::test::runProcessSplit;
using vondle::test::runPython;
using vondle::test::SplitProcessResult;

namespace {

// Every file the table reads: whole, odd and damaged gzip and lzip, and what they hold. The lzip
// members are made by lzip itself and damaged here, where the trailer's fields lie.
const char* const fixtures = R"(
import gzip, random, struct, subprocess, zlib

payload = random.Random(7).randbytes(300000)
open('payload', 'wb').write(payload)
whole = gzip.compress(payload)

def member(data, flags, extra=b'', name=b'', comment=b''):
    header = b'\x1f\x8b\x08' + bytes([flags]) + b'\0\0\0\0\0\xff'
    if flags & 4:
        header += struct.pack('<H', len(extra)) + extra
    if flags & 8:
        header += name + b'\0'
    if flags & 16:
        header += comment + b'\0'
    if flags & 2:
        header += struct.pack('<H', zlib.crc32(header) & 0xffff)
    deflater = zlib.compressobj(6, zlib.DEFLATED, -15)
    body = deflater.compress(data) + deflater.flush()
    return header + body + struct.pack('<II', zlib.crc32(data), len(data))

def lzip(data, *options):
    return subprocess.run(['lzip', '-c', *options], input=data, stdout=subprocess.PIPE,
                          check=True).stdout

# The trailer: CRC32 of the data, the data's size, the member's size, little-endian.
lz = lzip(payload)
assert struct.unpack('<IQQ', lz[-20:]) == (zlib.crc32(payload), len(payload), len(lz))
members = lzip(payload, '--member-size=100000')
assert members.count(b'LZIP') >= 3
large = random.Random(8).randbytes(5 << 20)

files = {
    'one.gz': whole,
    'two.gz': gzip.compress(payload[:700]) + gzip.compress(payload[700:]),
    'fields.gz': member(payload, 2 | 4 | 8 | 16, b'AB\x02\x00xy', b'payload.tar', b'note'),
    'nothing.gz': gzip.compress(b''),
    'reserved flag.gz': member(payload, 0x20),
    'reserved flag second.gz': gzip.compress(payload[:700]) + member(payload[700:], 8 | 0x80,
                                                                     name=b'b'),
    'zeros.gz': whole + b'\0' * 512,
    'garbage.gz': whole + b'trailing garbage',
    'cut.gz': whole[:len(whole) // 2],
    'checksum.gz': whole[:-8] + struct.pack('<I', zlib.crc32(payload) ^ 1) + whole[-4:],
    'length.gz': whole[:-4] + struct.pack('<I', len(payload) + 1),
    'plain.gz': payload[:1000],
    'empty.gz': b'',
    'large.gz': gzip.compress(large, compresslevel=1),
    'one.lz': lz,
    'two.lz': lzip(payload[:700]) + lzip(payload[700:]),
    'members.lz': members,
    'nothing.lz': lzip(b''),
    'zeros.lz': lz + b'\0' * 512,
    'garbage.lz': lz + b'trailing garbage',
    'header start.lz': lz + b'LZI',
    'header.lz': lz + lz[:6],
    'cut.lz': lz[:len(lz) // 2],
    'cut trailer.lz': lz[:-1],
    'checksum.lz': lz[:-20] + struct.pack('<I', zlib.crc32(payload) ^ 1) + lz[-16:],
    'data size.lz': lz[:-16] + struct.pack('<Q', len(payload) + 1) + lz[-8:],
    'member size.lz': lz[:-8] + struct.pack('<Q', len(lz) + 1),
    'version.lz': lz[:4] + b'\x02' + lz[5:],
    'magic.lz': b'LZIP',
    'plain.lz': b'LZIX' + payload[:1000],
    'lzip after gzip': whole + lz,
    'gzip after lzip': lz + whole,
    'large.lz': lzip(large, '-0'),
    'large.bin': large,
    'broken large.lz': b'LZIP\x01\x0c\xff' + large,
}
for name, data in files.items():
    open(name, 'wb').write(data)
)";

// The outcome of one run. status stays -1 when the process did not finish within the timeout or
// ended by a signal, so such a run is never mistaken for an exit code of 0.
struct Run {
    int status = -1;
    QByteArray output;
    QByteArray errors;
};

} // namespace

// The engine's decoder of gzip and lzip as a program: what it writes and how it ends for whole,
// odd and damaged input, told apart by its first bytes.
class TestDecompressor final : public QObject {
    Q_OBJECT

private:
    // Gives the fixture as standard input straight from the file, not through a pipe, so the
    // decoder reads a file of known size; progress is expected only in that case. Waits up to 30
    // seconds; on a timeout or a crash it returns the default Run, with status -1 and no output.
    Run decompress(const QString& name, const QStringList& arguments = {}) const {
        QProcess process;
        process.setStandardInputFile(m_dir.filePath(name));
        process.start(ResourceFolder::bundledDecompressor(), arguments);
        Run run;
        if (!process.waitForFinished(30'000) || process.exitStatus() != QProcess::NormalExit)
            return run;
        run.status = process.exitCode();
        run.output = process.readAllStandardOutput();
        run.errors = process.readAllStandardError();
        return run;
    }

    // Holds every fixture and the expected payload, and is removed with the test object. Its path
    // is the Python script's working folder and the base of every name the rows give.
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Fails the whole run if Python or lzip is missing, since every row reads files this script
    // writes. The script's asserts also check that lzip's trailer has the layout the damaged
    // fixtures rely on.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(runPython(QString::fromLatin1(fixtures), m_dir.path()));
    }

    void decodes_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("status");
        // An empty name means the output must be empty too, as for a member of nothing.
        QTest::addColumn<QString>("holds"); // the file the output must equal, when it succeeds

        const QString payload = QStringLiteral("payload");
        // Taken from DecompressorStatus so the rows follow its value rather than repeating a
        // number.
        const int damaged = DecompressorStatus::damaged;
        QTest::newRow("one member") << QStringLiteral("one.gz") << 0 << payload;
        QTest::newRow("two members, one stream") << QStringLiteral("two.gz") << 0 << payload;
        QTest::newRow("extra field, name, comment, header checksum")
            << QStringLiteral("fields.gz") << 0 << payload;
        // A valid member holding zero bytes still decodes, with status 0 and empty output. The
        // empty file below is refused, because it has no member at all.
        QTest::newRow("a member of nothing") << QStringLiteral("nothing.gz") << 0 << QString();
        // Anything after the last member, even zero padding, makes the run damaged instead of
        // being skipped.
        QTest::newRow("zeros after the member")
            << QStringLiteral("zeros.gz") << damaged << QString();
        QTest::newRow("garbage after the member")
            << QStringLiteral("garbage.gz") << damaged << QString();
        // A flag no field is assigned to may stand for fields nobody can read.
        QTest::newRow("reserved header flag")
            << QStringLiteral("reserved flag.gz") << damaged << QString();
        // The reserved bit is only in the second member, after a valid first one, so the header
        // check must hold for every member, not just the first.
        QTest::newRow("reserved header flag, second member")
            << QStringLiteral("reserved flag second.gz") << damaged << QString();
        QTest::newRow("cut short") << QStringLiteral("cut.gz") << damaged << QString();
        // checksum.gz flips one bit of the stored CRC32, and length.gz adds one to the stored
        // size; each change alone must fail the run.
        QTest::newRow("wrong checksum") << QStringLiteral("checksum.gz") << damaged << QString();
        QTest::newRow("wrong length") << QStringLiteral("length.gz") << damaged << QString();
        QTest::newRow("not gzip") << QStringLiteral("plain.gz") << damaged << QString();
        QTest::newRow("empty file") << QStringLiteral("empty.gz") << damaged << QString();

        QTest::newRow("lzip: one member") << QStringLiteral("one.lz") << 0 << payload;
        QTest::newRow("lzip: two members, one stream") << QStringLiteral("two.lz") << 0 << payload;
        // lzip with --member-size=100000 splits the 300,000 bytes into at least three members, as
        // the script asserts, and they are read as one stream.
        QTest::newRow("lzip: members of a limited size")
            << QStringLiteral("members.lz") << 0 << payload;
        QTest::newRow("lzip: a member of nothing")
            << QStringLiteral("nothing.lz") << 0 << QString();
        QTest::newRow("lzip: zeros after the member")
            << QStringLiteral("zeros.lz") << damaged << QString();
        QTest::newRow("lzip: garbage after the member")
            << QStringLiteral("garbage.lz") << damaged << QString();
        // Three bytes of the magic, or a whole six-byte header with no member body, are both
        // refused, so a trailing partial member is never taken for the end of input.
        QTest::newRow("lzip: the start of a header after the member")
            << QStringLiteral("header start.lz") << damaged << QString();
        QTest::newRow("lzip: a header alone after the member")
            << QStringLiteral("header.lz") << damaged << QString();
        QTest::newRow("lzip: cut short") << QStringLiteral("cut.lz") << damaged << QString();
        // Dropping the last byte of the 20-byte trailer must be caught. So must a wrong CRC, data
        // size or member size, each changed by one in an otherwise whole member.
        QTest::newRow("lzip: cut in the trailer")
            << QStringLiteral("cut trailer.lz") << damaged << QString();
        QTest::newRow("lzip: wrong CRC") << QStringLiteral("checksum.lz") << damaged << QString();
        QTest::newRow("lzip: wrong data size")
            << QStringLiteral("data size.lz") << damaged << QString();
        QTest::newRow("lzip: wrong member size")
            << QStringLiteral("member size.lz") << damaged << QString();
        // Byte 4, the version that follows the four-byte magic, is set to 2.
        QTest::newRow("lzip: unknown version")
            << QStringLiteral("version.lz") << damaged << QString();
        // The magic alone has no version and no body. plain.lz carries a magic that differs in its
        // last byte, so it is neither format.
        QTest::newRow("lzip: the magic alone")
            << QStringLiteral("magic.lz") << damaged << QString();
        QTest::newRow("not lzip") << QStringLiteral("plain.lz") << damaged << QString();
        // The format is chosen once, from the first bytes; a member of the other format after it
        // counts as trailing data and damages the run.
        QTest::newRow("lzip after gzip")
            << QStringLiteral("lzip after gzip") << damaged << QString();
        QTest::newRow("gzip after lzip")
            << QStringLiteral("gzip after lzip") << damaged << QString();
    }
    void decodes() {
        QFETCH(QString, file);
        QFETCH(int, status);
        QFETCH(QString, holds);
        const Run run = decompress(file);
        // On a wrong status, the decoder's standard error is printed. Output is compared only for
        // rows that expect DecompressorStatus::decompressed.
        QVERIFY2(run.status == status, run.errors.constData());
        if (status == DecompressorStatus::decompressed)
            QVERIFY(run.output ==
                    (holds.isEmpty() ? QByteArray() : readFile(m_dir.filePath(holds))));
    }

    // Whole percents of the input read, rising to 100, only when asked and only for a file.
    void reportsProgressOfTheInputRead_data() {
        QTest::addColumn<QString>("large");
        QTest::addColumn<QString>("small");
        // The 5 MiB fixture gives enough reads for several percent lines. The small one goes
        // through a pipe, where no total is known.
        QTest::newRow("gzip") << QStringLiteral("large.gz") << QStringLiteral("one.gz");
        QTest::newRow("lzip") << QStringLiteral("large.lz") << QStringLiteral("one.lz");
    }
    void reportsProgressOfTheInputRead() {
        QFETCH(QString, large);
        QFETCH(QString, small);
        const Run run = decompress(large, {QStringLiteral("--progress")});
        QCOMPARE(run.status, 0);
        // trimmed drops the final newline, so split yields no empty last line, which would fail
        // the endsWith check.
        const QByteArrayList lines = run.errors.trimmed().split('\n');
        QVERIFY2(lines.size() >= 4, run.errors.constData());
        int last = -1;
        for (const QByteArray& line : lines) {
            QVERIFY2(line.endsWith('%'), line.constData());
            const int percent = line.chopped(1).toInt();
            // Strictly greater, so a repeated percent fails: the decoder must print a line only
            // when the whole percent changes.
            QVERIFY(percent > last);
            last = percent;
        }
        QCOMPARE(last, 100);

        // Without the flag nothing reaches standard error. With the flag on piped input nothing
        // does either, since a pipe has no size to take a percent of.
        QCOMPARE(decompress(large).errors, QByteArray());
        const SplitProcessResult piped =
            runProcessSplit(ResourceFolder::bundledDecompressor(), {QStringLiteral("--progress")},
                            readFile(m_dir.filePath(small)), 30'000);
        QCOMPARE(piped.exitCode, 0);
        QCOMPARE(piped.standardError, QByteArray());
    }

    // A pipe cannot be read twice, so the first bytes that tell the format are read ahead and
    // handed back: the decoder sees the whole stream, and one that gives up early ends with its
    // own status, never by a signal of the input's relay (tried a few times, as that is a race).
    void decodesFromAPipe_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("status");
        // tries repeats rows whose outcome depends on timing: when the decoder stops at once, the
        // relay may still be writing the rest of the input.
        QTest::addColumn<int>("tries");

        const int damaged = DecompressorStatus::damaged;
        QTest::newRow("gzip, two members") << QStringLiteral("two.gz") << 0 << 1;
        QTest::newRow("lzip, members of a limited size") << QStringLiteral("members.lz") << 0 << 1;
        QTest::newRow("lzip, garbage after the member")
            << QStringLiteral("garbage.lz") << damaged << 1;
        // large.bin is 5 MiB of raw random bytes in neither format, so the decoder refuses it from
        // its first bytes with most of the input unread.
        QTest::newRow("neither, stopped at once") << QStringLiteral("large.bin") << damaged << 8;
        // broken large.lz carries the lzip magic and version but no valid stream after them, so
        // the lzip decoder itself gives up early.
        QTest::newRow("lzip, damaged at once") << QStringLiteral("broken large.lz") << damaged << 8;
    }
    void decodesFromAPipe() {
        QFETCH(QString, file);
        QFETCH(int, status);
        QFETCH(int, tries);
        const QByteArray input = readFile(m_dir.filePath(file));
        for (int i = 0; i < tries; ++i) {
            const SplitProcessResult piped =
                runProcessSplit(ResourceFolder::bundledDecompressor(), {}, input, 30'000);
            // The exit code must be the decoder's own status, not one caused by a broken pipe
            // while the rest of the input is still being relayed.
            QVERIFY2(piped.exitCode == status, piped.standardError.constData());
            if (status == DecompressorStatus::decompressed)
                QVERIFY(piped.standardOutput ==
                        readFile(m_dir.filePath(QStringLiteral("payload"))));
        }
    }

    // A reader that went away ends the decoder by SIGPIPE, even when its parent ignored the
    // signal: the pipeline judges such a decoder by its readers.
    void readerGoingAwayEndsItByBrokenPipe_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("gzip") << QStringLiteral("large.gz");
        QTest::newRow("lzip") << QStringLiteral("large.lz");
    }
    void readerGoingAwayEndsItByBrokenPipe() {
        QFETCH(QString, file);
        QProcess shell;
        shell.setWorkingDirectory(m_dir.path());
        // trap '' PIPE makes the shell ignore SIGPIPE, and ignored signals stay ignored across
        // exec, so the decoder starts with SIGPIPE ignored. $0 is the decoder and $1 the fixture;
        // head -c 1 leaves after one byte, and PIPESTATUS[0] prints the decoder's status.
        shell.start(QStringLiteral("bash"),
                    {QStringLiteral("-c"),
                     QStringLiteral("trap '' PIPE; \"$0\" < \"$1\" | head -c 1 > /dev/null; "
                                    "echo ${PIPESTATUS[0]}"),
                     ResourceFolder::bundledDecompressor(), file});
        QVERIFY(shell.waitForFinished(30'000));
        // 141 is the shell's 128 plus 13, the number of SIGPIPE. So the decoder must restore the
        // default action and die by the signal, not exit with an error code.
        QCOMPARE(shell.readAllStandardOutput().trimmed(), QByteArray("141"));
    }
};

QTEST_GUILESS_MAIN(TestDecompressor)
#include "tst_decompressor.moc"
