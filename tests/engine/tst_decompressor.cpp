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

// Every file the table reads: whole, odd and damaged gzip, and what they hold.
const char* const fixtures = R"(
import gzip, random, struct, zlib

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

files = {
    'one.gz': whole,
    'two.gz': gzip.compress(payload[:700]) + gzip.compress(payload[700:]),
    'fields.gz': member(payload, 2 | 4 | 8 | 16, b'AB\x02\x00xy', b'payload.tar', b'note'),
    'nothing.gz': gzip.compress(b''),
    'zeros.gz': whole + b'\0' * 512,
    'garbage.gz': whole + b'trailing garbage',
    'cut.gz': whole[:len(whole) // 2],
    'checksum.gz': whole[:-8] + struct.pack('<I', zlib.crc32(payload) ^ 1) + whole[-4:],
    'length.gz': whole[:-4] + struct.pack('<I', len(payload) + 1),
    'plain.gz': payload[:1000],
    'empty.gz': b'',
    'large.gz': gzip.compress(random.Random(8).randbytes(5 << 20), compresslevel=1),
}
for name, data in files.items():
    open(name, 'wb').write(data)
)";

struct Run {
    int status = -1;
    QByteArray output;
    QByteArray errors;
};

} // namespace

// The engine's gzip decoder as a program: what it writes and how it ends for whole, odd and
// damaged input.
class TestDecompressor final : public QObject {
    Q_OBJECT

private:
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

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(runPython(QString::fromLatin1(fixtures), m_dir.path()));
    }

    void decodes_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("holds"); // the file the output must equal, when it succeeds

        const QString payload = QStringLiteral("payload");
        const int damaged = DecompressorStatus::damaged;
        QTest::newRow("one member") << QStringLiteral("one.gz") << 0 << payload;
        QTest::newRow("two members, one stream") << QStringLiteral("two.gz") << 0 << payload;
        QTest::newRow("extra field, name, comment, header checksum")
            << QStringLiteral("fields.gz") << 0 << payload;
        QTest::newRow("a member of nothing") << QStringLiteral("nothing.gz") << 0 << QString();
        QTest::newRow("zeros after the member")
            << QStringLiteral("zeros.gz") << damaged << QString();
        QTest::newRow("garbage after the member")
            << QStringLiteral("garbage.gz") << damaged << QString();
        QTest::newRow("cut short") << QStringLiteral("cut.gz") << damaged << QString();
        QTest::newRow("wrong checksum") << QStringLiteral("checksum.gz") << damaged << QString();
        QTest::newRow("wrong length") << QStringLiteral("length.gz") << damaged << QString();
        QTest::newRow("not gzip") << QStringLiteral("plain.gz") << damaged << QString();
        QTest::newRow("empty file") << QStringLiteral("empty.gz") << damaged << QString();
    }
    void decodes() {
        QFETCH(QString, file);
        QFETCH(int, status);
        QFETCH(QString, holds);
        const Run run = decompress(file);
        QVERIFY2(run.status == status, run.errors.constData());
        if (status == DecompressorStatus::decompressed)
            QVERIFY(run.output ==
                    (holds.isEmpty() ? QByteArray() : readFile(m_dir.filePath(holds))));
    }

    // Whole percents of the input read, rising to 100, only when asked and only for a file.
    void reportsProgressOfTheInputRead() {
        const Run run = decompress(QStringLiteral("large.gz"), {QStringLiteral("--progress")});
        QCOMPARE(run.status, 0);
        const QByteArrayList lines = run.errors.trimmed().split('\n');
        QVERIFY2(lines.size() >= 4, run.errors.constData());
        int last = -1;
        for (const QByteArray& line : lines) {
            QVERIFY2(line.endsWith('%'), line.constData());
            const int percent = line.chopped(1).toInt();
            QVERIFY(percent > last);
            last = percent;
        }
        QCOMPARE(last, 100);

        QCOMPARE(decompress(QStringLiteral("large.gz")).errors, QByteArray());
        const SplitProcessResult piped =
            runProcessSplit(ResourceFolder::bundledDecompressor(), {QStringLiteral("--progress")},
                            readFile(m_dir.filePath(QStringLiteral("one.gz"))), 30'000);
        QCOMPARE(piped.exitCode, 0);
        QCOMPARE(piped.standardError, QByteArray());
    }

    // A reader that went away ends the decoder by SIGPIPE, even when its parent ignored the
    // signal: the pipeline judges such a decoder by its readers.
    void readerGoingAwayEndsItByBrokenPipe() {
        QProcess shell;
        shell.setWorkingDirectory(m_dir.path());
        shell.start(QStringLiteral("bash"),
                    {QStringLiteral("-c"),
                     QStringLiteral("trap '' PIPE; \"$0\" < large.gz | head -c 1 > /dev/null; "
                                    "echo ${PIPESTATUS[0]}"),
                     ResourceFolder::bundledDecompressor()});
        QVERIFY(shell.waitForFinished(30'000));
        QCOMPARE(shell.readAllStandardOutput().trimmed(), QByteArray("141"));
    }
};

QTEST_GUILESS_MAIN(TestDecompressor)
#include "tst_decompressor.moc"
