/*
 * Checks how CompressorFailure::classify turns a compressor's exit status and printed output into
 * a Reason, a cleaned text and the sentence the user reads. Cases come from three sources:
 * recordings of real 7zz runs with a manifest of their exit statuses, hand-made outputs for what
 * the recordings lack, and live runs through ArchiveEngine on archives built once in initTestCase.
 * The recorded outputs name absolute paths under /tmp/vondle-failures, so the contexts built here
 * name those same paths and staging folders, and classify can rewrite them to the destinations.
 * Every sentence is also checked by looksClean.
 */
#include "common/EngineTestSupport.h"
#include "common/TestSupport.h"
#include "engine/ArchiveEngine.h"
#include "engine/FailureText.h"
#include "engine/runner/CompressorFailure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace vondle;
using Operation = FailureContext::Operation;
using Reason = CompressorFailure::Reason;

// These types are stored as QTest column data, which needs them registered as metatypes.
Q_DECLARE_METATYPE(vondle::FailureContext)
Q_DECLARE_METATYPE(vondle::CompressorFailure::Reason)

namespace {

// Where record.sh made the recordings; the paths in them are these.
const QString root = QStringLiteral("/tmp/vondle-failures");
const QString in = root + QStringLiteral("/in");
const QString out = root + QStringLiteral("/out");
const QString stageName = QStringLiteral(".varnholt-0D5E0C36-8B0E-4F4B-9B43-6A0B3C1E2F70");
// Paths that the recorded runs printed under stage or fullStage are the ones classify must
// translate back to the destination the user chose.
const QString stage = out + QLatin1Char('/') + stageName;
const QString fullStage = root + QStringLiteral("/full/") + stageName;

QString recordings() {
    return vondle::test::testsSourceDir() + QStringLiteral("/engine/data/failures");
}

// Each recording's exit status, from the manifest that record.sh writes beside the recordings.
QMap<QString, int> recordedStatus() {
    // The manifest is tab-separated with a heading line, which mid(1) skips. Lines with fewer than
    // two fields, such as the empty piece after the final newline, are ignored. A repeated name
    // keeps the last status, and a status that is not a number reads as 0.
    QMap<QString, int> status;
    const QList<QByteArray> lines =
        vondle::test::readFile(recordings() + QStringLiteral("/manifest.tsv")).split('\n');
    for (const QByteArray& line : lines.mid(1)) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() >= 2)
            status.insert(QString::fromUtf8(fields.at(0)), fields.at(1).toInt());
    }
    return status;
}

// The context is taken by value, so the caller's copy is left unchanged.
FailureContext within(FailureContext context, const QString& workingFolder) {
    context.workingFolder = workingFolder;
    return context;
}

FailureContext listing(const QString& archive) {
    // Listing and testing are recorded as run from the root, while packing below runs from the
    // input folder.
    return within(FailureContext::reading(Operation::List, archive), root);
}

FailureContext testing(const QString& archive) {
    return within(FailureContext::reading(Operation::Test, archive), root);
}

// Unless told otherwise, extraction stages into the shared stage folder that the recordings used.
FailureContext extracting(const QString& archive, const QString& destination,
                          const QString& into = stage) {
    return within(FailureContext::extracting(archive, destination, into), root);
}

FailureContext packing(const QString& destination, const QStringList& inputs,
                       const QString& into = stage) {
    return within(FailureContext::packing(destination, into, inputs), in);
}

// What the bundled 7zz really printed for each class of failure (see record.sh): the run's
// context, the secrets it was given, and what the user must be told.
struct RecordedFailure {
    // Serves both as the data tag and as the base name of the recording's .out file.
    const char* name;
    FailureContext context;
    // The passwords the run was given, handed to classify so it can mask them in any text it
    // passes through.
    QStringList secrets;
    Reason reason;
    QString description;
};

// Each name here must match a recording exactly; everyRecordingHasARow checks both directions.
QList<RecordedFailure> recordedTable() {
    const QStringList none;
    const QStringList wrong = {QStringLiteral("wrong")};
    const QString damaged = QStringLiteral("压缩包已损坏，或不是支持的格式。");
    const QString refused = QStringLiteral("密码不正确。");
    const QString needed = QStringLiteral("此压缩包需要密码。");
    // The disk-full rows below stage into fullStage, the folder their recordings ran in.
    const QString full = QStringLiteral("磁盘空间不足。");
    return {
        {"damaged-zip-list", listing(in + QStringLiteral("/truncated.zip")), none, Reason::Damaged,
         damaged},
        {"damaged-zip-test", testing(in + QStringLiteral("/flipped.zip")), none, Reason::Damaged,
         damaged},
        {"damaged-zip-extract",
         extracting(in + QStringLiteral("/flipped.zip"), out + QStringLiteral("/flipped")), none,
         Reason::Damaged, damaged},
        {"damaged-7z-list", listing(in + QStringLiteral("/truncated.7z")), none, Reason::Damaged,
         damaged},
        {"damaged-7z-extract",
         extracting(in + QStringLiteral("/flipped.7z"), out + QStringLiteral("/flipped")), none,
         Reason::Damaged, damaged},
        {"random-bytes-list", listing(in + QStringLiteral("/random.zip")), none, Reason::Damaged,
         damaged},
        {"random-bytes-extract",
         extracting(in + QStringLiteral("/random.zip"), out + QStringLiteral("/random")), none,
         Reason::Damaged, damaged},
        {"folder-list", listing(in + QStringLiteral("/相册")), none, Reason::ArchiveNotFound,
         QStringLiteral("找不到压缩包文件：/tmp/vondle-failures/in/相册")},
        {"wrong-password-zip-extract",
         extracting(in + QStringLiteral("/encrypted.zip"), out + QStringLiteral("/encrypted")),
         wrong, Reason::WrongPassword, refused},
        {"wrong-password-zip-test", testing(in + QStringLiteral("/encrypted.zip")), wrong,
         Reason::WrongPassword, refused},
        {"wrong-password-7z-list", listing(in + QStringLiteral("/encrypted-headers.7z")), wrong,
         Reason::WrongPassword, refused},
        {"wrong-password-7z-extract",
         extracting(in + QStringLiteral("/encrypted.7z"), out + QStringLiteral("/encrypted")),
         wrong, Reason::WrongPassword, refused},
        {"missing-password-7z-list", listing(in + QStringLiteral("/encrypted-headers.7z")), none,
         Reason::MissingPassword, needed},
        {"missing-password-zip-extract",
         extracting(in + QStringLiteral("/encrypted.zip"), out + QStringLiteral("/encrypted")),
         none, Reason::MissingPassword, needed},
        // The compressor's refusal of a password outside ASCII for ZIP is no wrong password.
        {"non-ascii-password-zip-pack",
         packing(out + QStringLiteral("/src.zip"), {in + QStringLiteral("/src")}),
         QStringList{QStringLiteral("密码")}, Reason::Unknown,
         QStringLiteral("压缩器失败：E_INVALIDARG : One or more arguments are invalid")},
        {"permission-list", listing(in + QStringLiteral("/unreadable.zip")), none,
         Reason::FileSystem,
         QStringLiteral("没有访问权限：/tmp/vondle-failures/in/unreadable.zip")},
        {"permission-pack",
         packing(out + QStringLiteral("/psrc.7z"), {in + QStringLiteral("/psrc")}), none,
         Reason::FileSystem,
         QStringLiteral("没有访问权限：/tmp/vondle-failures/in/psrc/sub/secret.txt")},
        {"permission-extract",
         extracting(in + QStringLiteral("/good.zip"), out + QStringLiteral("/good 已解压")), none,
         Reason::FileSystem,
         QStringLiteral("没有访问权限：/tmp/vondle-failures/out/good 已解压/src")},
        {"name-too-long-extract",
         extracting(in + QStringLiteral("/long.zip"), out + QStringLiteral("/long")), none,
         Reason::FileSystem,
         QString(QStringLiteral("文件名过长：/tmp/vondle-failures/out/long/dir/") +
                 QString(90, QChar(u'长')) + QStringLiteral(".txt"))},
        {"disk-full-extract",
         extracting(in + QStringLiteral("/big.zip"), root + QStringLiteral("/full/big"), fullStage),
         none, Reason::DiskFull, full},
        {"disk-full-pack",
         packing(root + QStringLiteral("/full/big.zip"), {in + QStringLiteral("/big.bin")},
                 fullStage),
         none, Reason::DiskFull, full},
        {"source-deleted-7z-pack",
         packing(out + QStringLiteral("/del.7z"), {in + QStringLiteral("/del")}), none,
         Reason::SourceChanged, QStringLiteral("压缩期间源文件发生变化，未发布结果")},
    };
}

// What a sentence must never contain: a staging folder or anything a terminal would interpret.
bool looksClean(const QString& text) {
    // The ".varnholt-" prefix marks a staging folder name. Direction marks such as U+202E are in
    // the Format category rather than Other_Control, so they are caught only by the exact-text
    // comparisons in classify.
    if (text.contains(QStringLiteral(".varnholt-")))
        return false;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

class TestCompressorFailure final : public QObject {
    Q_OBJECT

private:
    // The archives the engine fails on, made once: locked.7z (names encrypted) and locked.zip
    // with the password "right", damaged.zip with a flipped byte, and random.zip of random bytes.
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Builds the archives the live tests fail on. If this fails, QTest runs none of the test
    // functions.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const QString source = m_dir.filePath(QStringLiteral("src"));
        vondle::test::writeFile(source + QStringLiteral("/a.txt"), "alpha\n");
        vondle::test::writeFile(source + QStringLiteral("/b.bin"),
                                vondle::test::randomBytes(40000, 5));
        // A QCOMPARE failure inside the lambda returns only from the lambda. Later steps still
        // run, but the failure is recorded.
        const auto make7zz = [&](const QStringList& arguments, const QString& secret = {}) {
            QCOMPARE(vondle::test::run7zz(arguments, secret).exitCode, 0);
        };
        // The password goes to run7zz as a secret while the list carries a bare -p. -mhe=on
        // encrypts the names, so even listing locked.7z needs the password.
        make7zz({QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-p"),
                 QStringLiteral("-mhe=on"), m_dir.filePath(QStringLiteral("locked.7z")), source},
                QStringLiteral("right"));
        make7zz({QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-p"),
                 QStringLiteral("-mem=AES256"), m_dir.filePath(QStringLiteral("locked.zip")),
                 source},
                QStringLiteral("right"));
        make7zz({QStringLiteral("a"), QStringLiteral("-tzip"),
                 m_dir.filePath(QStringLiteral("damaged.zip")), source});
        QByteArray damaged = vondle::test::readFile(m_dir.filePath(QStringLiteral("damaged.zip")));
        // Inverts every bit of the middle byte; for a 1000-byte file that is byte 500. The archive
        // stays ZIP-shaped but fails its checks.
        damaged[damaged.size() / 2] = static_cast<char>(~damaged.at(damaged.size() / 2));
        vondle::test::writeFile(m_dir.filePath(QStringLiteral("damaged.zip")), damaged);
        // Bytes with no archive structure at all, under a .zip name.
        vondle::test::writeFile(m_dir.filePath(QStringLiteral("random.zip")),
                                vondle::test::randomBytes(3000, 9));
    }

    // Each recording, and the sentence the user reads for it.
    void recordedFailures_data() {
        QTest::addColumn<FailureContext>("context");
        QTest::addColumn<QStringList>("secrets");
        QTest::addColumn<Reason>("reason");
        QTest::addColumn<QString>("description");
        for (const RecordedFailure& row : recordedTable())
            QTest::newRow(row.name) << row.context << row.secrets << row.reason << row.description;
    }
    void recordedFailures() {
        QFETCH(FailureContext, context);
        QFETCH(QStringList, secrets);
        QFETCH(Reason, reason);
        QFETCH(QString, description);

        // The data tag is the recording's name, which ties the row to its .out file and manifest
        // entry.
        const QString name = QString::fromUtf8(QTest::currentDataTag());
        const QByteArray output =
            vondle::test::readFile(recordings() + QLatin1Char('/') + name + QStringLiteral(".out"));
        // An empty read means the recording is missing, which would otherwise leave classify with
        // nothing to judge.
        QVERIFY(!output.isEmpty());
        const QMap<QString, int> status = recordedStatus();
        QVERIFY(status.contains(name));

        const CompressorFailure failure =
            CompressorFailure::classify(context, status.value(name), output, secrets);
        QCOMPARE(failure.reason(), reason);
        const EngineError error = failure.error();
        // Every classified failure, whatever its reason, is raised as CommandFailed.
        QCOMPARE(error.kind(), EngineError::Kind::CommandFailed);
        QCOMPARE(error.errorDescription(), description);
        // describeFailure, given the same error as an exception, must produce the identical
        // sentence.
        QCOMPARE(describeFailure(std::make_exception_ptr(error)), description);
        QVERIFY2(looksClean(description), qPrintable(description));
    }

    // A recording without a row would be checked by nothing, and one without a status could not be.
    void everyRecordingHasARow() {
        QStringList recorded;
        for (const QString& file :
             QDir(recordings()).entryList({QStringLiteral("*.out")}, QDir::Files, QDir::Name))
            recorded << file.chopped(4);
        recorded.sort();
        QVERIFY(!recorded.isEmpty());
        QStringList rows;
        for (const RecordedFailure& row : recordedTable())
            rows << QString::fromUtf8(row.name);
        rows.sort();
        // Sorted comparison also catches a name repeated in the table, since the two lists would
        // then differ in length.
        QCOMPARE(recorded, rows);
        QStringList statuses = recordedStatus().keys();
        statuses.sort();
        // Every recording needs a manifest status, or recordedFailures would look up a missing
        // key.
        QCOMPARE(statuses, recorded);
    }

    // Hand-made outputs for what the recordings do not show.
    void classify_data() {
        QTest::addColumn<FailureContext>("context");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("secrets");
        QTest::addColumn<Reason>("reason");
        QTest::addColumn<QString>("text");

        const QStringList none;
        const FailureContext unpacking =
            extracting(in + QStringLiteral("/a.zip"), out + QStringLiteral("/a"));
        const FailureContext list = listing(in + QStringLiteral("/a.zip"));

        // The percentage is written, erased by backspaces, overwritten with spaces and backed over
        // again, as on a terminal. The text must start at ERROR, with nothing of the erased
        // progress left.
        QTest::newRow("erased progress before the line")
            << unpacking << 2 << QByteArray("  7%\b\b\b\b    \b\b\b\bERROR: Odd thing : x.txt\n")
            << none << Reason::Unknown << QStringLiteral("ERROR: Odd thing : x.txt");
        // Progress that was never erased and the closing error counters come after the verdict;
        // only the first ERROR line is kept.
        QTest::newRow("progress left standing, counters after")
            << unpacking << 2
            << QByteArray("ERROR: Odd thing : x.txt\n 13% 1 + big.bin\n\nSub items Errors: 1\n"
                          "\nArchives with Errors: 1\n")
            << none << Reason::Unknown << QStringLiteral("ERROR: Odd thing : x.txt");
        // A bare "System ERROR:" heading carries no detail, so the text is the line after it.
        QTest::newRow("heading and its line")
            << unpacking << 2 << QByteArray("\n\nSystem ERROR:\nE_NOTIMPL : Not implemented\n")
            << none << Reason::Unknown << QStringLiteral("E_NOTIMPL : Not implemented");
        // ESC, BEL, U+202E and U+0085 are dropped, while the printable "[31m" that followed ESC
        // stays.
        QTest::newRow("control characters and direction marks removed")
            << unpacking << 2 << QStringLiteral("ERROR: x\u001b[31m\u0007y\u202Ez\u0085").toUtf8()
            << none << Reason::Unknown << QStringLiteral("ERROR: x[31myz");
        // Two spaces, "5%", a space and three CJK characters make 8 characters but 14 UTF-8 bytes.
        // The 8 backspaces must be counted as characters so the whole progress text is erased.
        QTest::newRow("an erased name wider than one byte a character")
            << unpacking << 2
            << QStringLiteral("  5% 一二三\b\b\b\b\b\b\b\b        \b\b\b\b\b\b\b\bERROR: Odd\n")
                   .toUtf8()
            << none << Reason::Unknown << QStringLiteral("ERROR: Odd");
        // A path under <stage>/extracted is shown under the destination, so
        // <stage>/extracted/x.txt becomes /tmp/vondle-failures/out/a/x.txt.
        QTest::newRow("staging path shown as the destination")
            << unpacking << 2
            << QByteArray(
                   (QStringLiteral("ERROR: Odd : ") + stage + QStringLiteral("/extracted/x.txt\n"))
                       .toUtf8())
            << none << Reason::Unknown
            << QStringLiteral("ERROR: Odd : /tmp/vondle-failures/out/a/x.txt");
        // A staging folder from any other run cannot be translated path by path, so the whole path
        // is replaced by the destination.
        QTest::newRow("another run's staging folder hidden too")
            << unpacking << 2
            << QByteArray("ERROR: Odd : /elsewhere/.varnholt-11111111-2222-3333-4444-"
                          "555555555555/extracted/x.txt\n")
            << none << Reason::Unknown << QStringLiteral("ERROR: Odd : /tmp/vondle-failures/out/a");
        // .owner lies in the stage but outside the extracted result, so only the destination
        // itself is named.
        QTest::newRow("a path in the stage outside the result")
            << unpacking << 2
            << QByteArray((QStringLiteral("ERROR: Cannot open : errno=13 : Permission denied : ") +
                           stage + QStringLiteral("/.owner\n"))
                              .toUtf8())
            << none << Reason::FileSystem
            << QStringLiteral("没有访问权限：/tmp/vondle-failures/out/a");
        // Each secret is replaced by *** wherever it appears in the passed-through text.
        QTest::newRow("password masked in an unknown line")
            << unpacking << 2 << QByteArray("ERROR: Odd s3cret thing\n")
            << QStringList{QStringLiteral("s3cret")} << Reason::Unknown
            << QStringLiteral("ERROR: Odd *** thing");
        // Masking applies to the compressor's text, not to the fixed sentence chosen for the
        // reason, even when the secret is a word of that sentence.
        QTest::newRow("a password like the sentence is not masked in it")
            << unpacking << 2 << QByteArray("ERROR: Wrong password : a.txt\n")
            << QStringList{QStringLiteral("密码")} << Reason::WrongPassword
            << QStringLiteral("密码不正确。");
        // Empty output is still a failure: Unknown, with empty text.
        QTest::newRow("no output at all")
            << unpacking << 2 << QByteArray() << none << Reason::Unknown << QString();

        // Member names cannot pose as the compressor's verdict.
        QTest::newRow("a member named like an error")
            << list << 2
            << QByteArray("Path = ERROR: Wrong password : CRC Failed errno=13\nFolder = -\n\n"
                          "ERROR: Odd thing\n\nErrors: 1\n")
            << none << Reason::Unknown << QStringLiteral("ERROR: Odd thing");
        // A status above 128 is how a shell reports a process killed by signal 9. Such a run is
        // Unknown even when its output says "Wrong password".
        QTest::newRow("ended by a signal")
            << unpacking << 128 + 9 << QByteArray("ERROR: Wrong password : a.txt\n") << none
            << Reason::Unknown << QStringLiteral("ERROR: Wrong password : a.txt");
        // Printed alone, this phrase is not taken as a missing archive.
        QTest::newRow("cannot find archive only as a refused command line")
            << list << 2 << QByteArray("Cannot find archive\n") << none << Reason::Unknown
            << QStringLiteral("Cannot find archive");

        // With no path in the message, the sentence names the archive for a listing, and in the
        // next row the destination for an extraction.
        QTest::newRow("permission without a path names the archive")
            << list << 2 << QByteArray("\nSystem ERROR:\nerrno=1 : Operation not permitted\n")
            << none << Reason::FileSystem
            << QStringLiteral("没有访问权限：/tmp/vondle-failures/in/a.zip");
        QTest::newRow("permission without a path names the destination")
            << unpacking << 2 << QByteArray("\nSystem ERROR:\nerrno=13 : Permission denied\n")
            << none << Reason::FileSystem
            << QStringLiteral("没有访问权限：/tmp/vondle-failures/out/a");
        // errno 122 (quota exceeded) is classed the same as errno 28 (no space left on device).
        QTest::newRow("a quota counts as a full disk")
            << unpacking << 2 << QByteArray("System ERROR:\nerrno=122 : Disk quota exceeded\n")
            << none << Reason::DiskFull << QStringLiteral("磁盘空间不足。");
        // errno 30 has its own read-only sentence, and its staged path is rewritten to out/a/d.
        QTest::newRow("read-only volume")
            << unpacking << 2
            << QByteArray((QStringLiteral("ERROR: Cannot create folder : errno=30 : Read-only "
                                          "file system : ") +
                           stage + QStringLiteral("/extracted/d\n"))
                              .toUtf8())
            << none << Reason::FileSystem
            << QStringLiteral("磁盘是只读的：/tmp/vondle-failures/out/a/d");
        // An error number outside the known classes is passed through as the line after the
        // heading.
        QTest::newRow("an error number of no known class")
            << unpacking << 2 << QByteArray("System ERROR:\nerrno=75 : Value too large\n") << none
            << Reason::Unknown << QStringLiteral("errno=75 : Value too large");
        // The missing file is our own staged output, <stage>/output/a.7z, not a source, so the
        // reason is FileSystem and the path shown is the destination.
        QTest::newRow("a missing file of our own is no changed source")
            << packing(out + QStringLiteral("/a.7z"), {in + QStringLiteral("/a")}) << 2
            << QByteArray((QStringLiteral("ERROR: errno=2 : No such file or directory : ") + stage +
                           QStringLiteral("/output/a.7z\n"))
                              .toUtf8())
            << none << Reason::FileSystem
            << QStringLiteral("文件或文件夹不存在：/tmp/vondle-failures/out/a.7z");
        // Both inputs were copied under distinct names, "pics" and "pics 2", and packing ran in
        // <stage>/contents. The line "pics 2/b.png" therefore maps back through the second name to
        // /home/u/y/pics/b.png.
        QTest::newRow("copies from several folders named as the inputs")
            << within(FailureContext::packing(
                          out + QStringLiteral("/a.zip"), stage,
                          {QStringLiteral("/home/u/x/pics"), QStringLiteral("/home/u/y/pics")},
                          {QStringLiteral("pics"), QStringLiteral("pics 2")}),
                      stage + QStringLiteral("/contents"))
            << 2 << QByteArray("WARNING: errno=13 : Permission denied\npics 2/b.png\n") << none
            << Reason::FileSystem << QStringLiteral("没有访问权限：/home/u/y/pics/b.png");

        // The verdict is found at the start of a long output, and at its end.
        const QByteArray progress =
            QByteArray(" 42% 7 - file.bin").append(QByteArray(17, '\b')).repeated(8000);
        // Each progress unit is 17 characters plus 17 backspaces, repeated 8000 times for 272000
        // bytes. The verdict placed before it must still be found after the prompt line.
        QTest::newRow("early verdict in a long output")
            << unpacking << 2
            << QByteArray("Enter password:\nERROR: Wrong password : a.txt\n" + progress +
                          "\nSub items Errors: 1\n")
            << none << Reason::WrongPassword << QStringLiteral("密码不正确。");
        // The same 272000 bytes of progress come before the verdict here, and errno 28 must still
        // be found and give DiskFull.
        QTest::newRow("late verdict in a long output")
            << unpacking << 2
            << QByteArray(progress + "\n\nSystem ERROR:\nerrno=28 : No space left on device\n")
            << none << Reason::DiskFull << QStringLiteral("磁盘空间不足。");
    }
    void classify() {
        QFETCH(FailureContext, context);
        QFETCH(int, status);
        QFETCH(QByteArray, output);
        QFETCH(QStringList, secrets);
        QFETCH(Reason, reason);
        QFETCH(QString, text);

        const CompressorFailure failure =
            CompressorFailure::classify(context, status, output, secrets);
        QCOMPARE(failure.reason(), reason);
        QCOMPARE(failure.text(), text);
        QVERIFY(looksClean(failure.text()));
        const QString description = failure.error().errorDescription();
        // Only Unknown failures get the generic compressor prefix before their text; every known
        // reason's text is already the full sentence.
        QCOMPARE(description,
                 reason == Reason::Unknown ? QStringLiteral("压缩器失败：") + text : text);
    }

    // Through the real engine: the sentences reach the user from the runner and the pipelines.
    void engineTellsFailuresPlainly_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("outcome");

        QTest::newRow("damaged zip extracted")
            << QStringLiteral("extract damaged.zip") << QString()
            << QStringLiteral("commandFailed: 压缩包已损坏，或不是支持的格式。");
        QTest::newRow("random bytes listed")
            << QStringLiteral("list random.zip") << QString()
            << QStringLiteral("commandFailed: 压缩包已损坏，或不是支持的格式。");
        QTest::newRow("wrong password extracted")
            << QStringLiteral("extract locked.7z") << QStringLiteral("wrong")
            << QStringLiteral("commandFailed: 密码不正确。");
        QTest::newRow("wrong password tested")
            << QStringLiteral("test locked.zip") << QStringLiteral("wrong")
            << QStringLiteral("commandFailed: 密码不正确。");
        QTest::newRow("missing password listed")
            << QStringLiteral("list locked.7z") << QString()
            << QStringLiteral("commandFailed: 此压缩包需要密码。");
    }
    void engineTellsFailuresPlainly() {
        QFETCH(QString, operation);
        QFETCH(QString, password);
        QFETCH(QString, outcome);

        ArchiveEngine engine(vondle::test::bundled7zz());
        // The operation is "verb file", so the names in these rows must contain no spaces.
        const QStringList words = operation.split(QLatin1Char(' '));
        const QString archive = m_dir.filePath(words.at(1));
        const QString destination = m_dir.filePath(QStringLiteral("out"));
        const QString result = vondle::test::outcomeOf([&] {
            if (words.at(0) == QStringLiteral("extract"))
                engine.extract(archive, destination, password, {});
            else if (words.at(0) == QStringLiteral("test"))
                engine.test(archive, password);
            else
                engine.list(archive, password);
        });
        QCOMPARE(result, outcome);
        // A failed run must leave neither the destination nor any staging folder behind.
        QVERIFY(!QFileInfo::exists(destination));
        QCOMPARE(vondle::test::stagingFoldersBelow(m_dir.path()), QStringList());
    }

    // A folder is never handed to the compressor as an archive: it would read every archive
    // inside the folder as though it were the one asked for.
    void folderIsNoArchive_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("list") << QStringLiteral("list");
        QTest::newRow("extract") << QStringLiteral("extract");
        QTest::newRow("test") << QStringLiteral("test");
    }
    void folderIsNoArchive() {
        QFETCH(QString, operation);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("相册.zip"));
        // The folder has an archive-like name and holds a real archive, so only the engine's
        // folder check can tell it apart.
        vondle::test::writeFile(folder + QStringLiteral("/a.txt"), "a");
        QCOMPARE(vondle::test::run7zz({QStringLiteral("a"), QStringLiteral("-tzip"),
                                       folder + QStringLiteral("/inner.zip"),
                                       folder + QStringLiteral("/a.txt")})
                     .exitCode,
                 0);
        ArchiveEngine engine(vondle::test::bundled7zz());
        const QString destination = dir.filePath(QStringLiteral("out"));
        const QString result = vondle::test::outcomeOf([&] {
            if (operation == QStringLiteral("extract"))
                engine.extract(folder, destination, {}, {});
            else if (operation == QStringLiteral("test"))
                engine.test(folder, {});
            else
                engine.list(folder, {});
        });
        // The engine refuses with invalidInput before any compressor failure could be classified.
        QCOMPARE(result, QStringLiteral("invalidInput: 这是一个文件夹，不是压缩包：") + folder);
        QVERIFY(!QFileInfo::exists(destination));
    }

    // 7z reads a source that was there when packing began and is gone now: the compressor fails,
    // and the user is told of the change as for every other change during packing.
    void sourceDeletedWhile7zPacks() {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("del"));
        // A large first file keeps the compressor busy after its first progress report, before it
        // reaches z.txt.
        vondle::test::writeFile(source + QStringLiteral("/a.bin"),
                                vondle::test::randomBytes(24 * 1024 * 1024, 3));
        // Packed after a.bin: 7z orders a solid block by extension.
        const QString late = source + QStringLiteral("/z.txt");
        vondle::test::writeFile(late, "tail\n");
        const QString destination = dir.filePath(QStringLiteral("del.7z"));

        // exchange(true) lets only the first report with a positive fraction delete the file, even
        // if reports arrive on another thread.
        std::atomic_bool removed = false;
        const ProgressCallback progress = [&](const ArchiveProgress& snapshot) {
            if (snapshot.fraction && *snapshot.fraction > 0 && !removed.exchange(true))
                QFile::remove(late);
        };
        ArchiveEngine engine(vondle::test::bundled7zz());
        const QString result = vondle::test::outcomeOf([&] {
            engine.compress({source}, destination,
                            ArchiveOptions(ArchiveFormat::SevenZip, 5, QString(), 0, true),
                            progress);
        });
        QVERIFY(removed);
        // The deleted source is reported as invalidInput carrying the SourceChanged sentence, and
        // no archive is published.
        QCOMPARE(result, QStringLiteral("invalidInput: 压缩期间源文件发生变化，未发布结果"));
        QVERIFY(!QFileInfo::exists(destination));
        QCOMPARE(vondle::test::stagingFoldersBelow(dir.path()), QStringList());
    }
};

// No GUI application object is needed to run these tests.
QTEST_GUILESS_MAIN(TestCompressorFailure)
#include "tst_compressorfailure.moc"
