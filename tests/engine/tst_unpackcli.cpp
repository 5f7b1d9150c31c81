/*
 * Runs the vondle-cli binary as a separate process and checks the exit code, standard output and
 * standard error of list, test and extract. initTestCase builds every archive once, with Python,
 * in one shared temporary folder and copies in a RAR fixture. Each later test reaches those files
 * through path(). exitCodes is data-driven: each row gives the arguments, the expected exit code
 * and a text that standard error must contain, with 1 expected for a refused or failed archive and
 * 2 for a malformed command line.
 */
#include "common/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace vondle::test;

namespace {

// initTestCase checks that this path is executable before any test starts the program.
QString cli() {
    return testBinDir() + QStringLiteral("/vondle-cli");
}

} // namespace

// vondle-cli list, extract and test from the outside: what they print and how they exit.
class TestUnpackCli final : public QObject {
    Q_OBJECT

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Keeps the two streams apart, so tests can compare standard output exactly and only search
    // standard error for a message.
    SplitProcessResult run(const QStringList& arguments) {
        return runProcessSplit(cli(), arguments);
    }

    // Holds the archives and the extraction output for every test in this class, so names created
    // in one test are still there in the next.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(QFileInfo(cli()).isExecutable());
        QVERIFY(m_dir.isValid());
        // good.zip holds a file, a directory entry and a nested file. slip.zip holds a member that
        // climbs out with "../". damaged.zip stores 64 KiB of random data with one byte flipped
        // inside it. copy.zip gives the run without --to a folder name of its own.
        QVERIFY(runPython(QStringLiteral(R"(
import os, shutil, zipfile
with zipfile.ZipFile('good.zip', 'w') as z:
    z.writestr('a.txt', 'a')
    z.writestr('dir/', '')
    z.writestr('dir/b.txt', 'bb')
with zipfile.ZipFile('slip.zip', 'w') as z:
    z.writestr('../evil.txt', 'x')
with zipfile.ZipFile('damaged.zip', 'w') as z:
    z.writestr('data.bin', os.urandom(65536))
data = bytearray(open('damaged.zip', 'rb').read())
data[4000] ^= 0xFF
open('damaged.zip', 'wb').write(data)
shutil.copy('good.zip', 'copy.zip')
)"),
                          m_dir.path()));
        QVERIFY(QFile::copy(fixturesDir() + QStringLiteral("/rar/rar4_encrypted_headers.rar"),
                            path(QStringLiteral("locked.rar"))));
    }

    void listPrintsMembers() {
        const SplitProcessResult plain =
            run({QStringLiteral("list"), path(QStringLiteral("good.zip"))});
        QCOMPARE(plain.exitCode, 0);
        // Each line is the size right-aligned in 14 columns, "-" for a directory, two spaces, then
        // the path.
        QCOMPARE(plain.standardOutput, QByteArray("             1  a.txt\n"
                                                  "             -  dir/\n"
                                                  "             2  dir/b.txt\n"));
        const SplitProcessResult json = run(
            {QStringLiteral("list"), QStringLiteral("--json"), path(QStringLiteral("good.zip"))});
        QCOMPARE(json.exitCode, 0);
        const QJsonArray entries = QJsonDocument::fromJson(json.standardOutput).array();
        QCOMPARE(entries.size(), 3);
        // Index 2 is the third listed member, dir/b.txt; its id and path are the same string.
        QCOMPARE(entries.at(2).toObject(),
                 (QJsonObject{{QStringLiteral("id"), QStringLiteral("dir/b.txt")},
                              {QStringLiteral("path"), QStringLiteral("dir/b.txt")},
                              {QStringLiteral("size"), 2},
                              {QStringLiteral("isDirectory"), false}}));
    }

    void exitCodes_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        const QString good = path(QStringLiteral("good.zip"));
        const QString slip = path(QStringLiteral("slip.zip"));
        const QString damaged = path(QStringLiteral("damaged.zip"));
        const QString locked = path(QStringLiteral("locked.rar"));
        QTest::newRow("list-refused") << QStringList{QStringLiteral("list"), slip} << 1
                                      << QStringLiteral("压缩包包含不安全路径");
        QTest::newRow("list-missing-archive")
            << QStringList{QStringLiteral("list"), path(QStringLiteral("none.zip"))} << 1
            << QStringLiteral("压缩文件不存在");
        QTest::newRow("list-without-archive")
            << QStringList{QStringLiteral("list")} << 2 << QStringLiteral("请指定压缩包");
        QTest::newRow("list-two-archives") << QStringList{QStringLiteral("list"), good, good} << 2
                                           << QStringLiteral("list 一次只读取一个压缩包");
        QTest::newRow("list-unknown-option")
            << QStringList{QStringLiteral("list"), QStringLiteral("--to"), good} << 2
            << QStringLiteral("无法识别的选项：--to");
        // Without a password the listing fails in the compressor, and standard error carries its
        // message.
        QTest::newRow("list-locked-without-password")
            << QStringList{QStringLiteral("list"), locked} << 1 << QStringLiteral("压缩器失败：");
        // --password-env takes the password from VONDLE_PASSWORD, which exitCodes sets before
        // every row.
        QTest::newRow("list-locked-password-from-environment")
            << QStringList{QStringLiteral("list"), QStringLiteral("--password-env"), locked} << 0
            << QString();
        // test accepts several archives in one run; the same archive twice must still exit 0.
        QTest::newRow("test-good")
            << QStringList{QStringLiteral("test"), good, good} << 0 << QString();
        // The failing archive's path prefixes its message, so a batch shows which archive failed.
        QTest::newRow("test-damaged") << QStringList{QStringLiteral("test"), good, damaged} << 1
                                      << damaged + QStringLiteral("：压缩器失败：");
        QTest::newRow("extract-without-archive")
            << QStringList{QStringLiteral("extract")} << 2 << QStringLiteral("请指定压缩包");
    }

    void exitCodes() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        qputenv("VONDLE_PASSWORD", "12345678");
        const SplitProcessResult result = run(arguments);
        // Unset straight after the run so the password cannot reach tests outside exitCodes.
        qunsetenv("VONDLE_PASSWORD");
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(QString::fromUtf8(result.standardError).contains(message),
                 result.standardError.constData());
    }

    // One fresh, numbered folder per archive; a refused archive is reported and skipped.
    void extractBatchGoesOnAfterAFailure() {
        const QString out = path(QStringLiteral("out"));
        // mkdir fails if the folder already exists, so this test expects to run only once per
        // temporary folder.
        QVERIFY(QDir().mkdir(out));
        const QString good = path(QStringLiteral("good.zip"));
        const QString slip = path(QStringLiteral("slip.zip"));
        const SplitProcessResult result =
            run({QStringLiteral("extract"), QStringLiteral("--to"), out, good, slip, good});
        // One refused archive makes the whole batch exit 1, even though the other two were
        // extracted.
        QCOMPARE(result.exitCode, 1);
        const QString first = out + QStringLiteral("/good 已解压");
        // A second extraction with the same name gets " (2)" instead of overwriting the first
        // folder.
        const QString second = out + QStringLiteral("/good 已解压 (2)");
        // Standard output lists only the folders that were created, one per line, in argument
        // order.
        QCOMPARE(QString::fromUtf8(result.standardOutput), first + u'\n' + second + u'\n');
        const QString errors = QString::fromUtf8(result.standardError);
        QVERIFY(errors.contains(slip + QStringLiteral("：压缩包包含不安全路径")));
        QVERIFY(errors.contains(QStringLiteral("已完成 2 项，1 项未完成")));
        QCOMPARE(folderNames(out),
                 (QStringList{QStringLiteral("good 已解压"), QStringLiteral("good 已解压 (2)")}));
        // Both runs over good.zip must produce identical trees; the refused slip.zip between them
        // leaves no folder.
        QCOMPARE(treeFingerprint(first), treeFingerprint(second));
        QCOMPARE(folderNames(first), (QStringList{QStringLiteral("a.txt"), QStringLiteral("dir")}));

        // Without --to, the folder goes beside the archive.
        const QString copy = path(QStringLiteral("copy.zip"));
        // With no --to option, the output folder is named after the archive and placed in the
        // archive's own folder.
        const SplitProcessResult beside = run({QStringLiteral("extract"), copy});
        QCOMPARE(beside.exitCode, 0);
        QCOMPARE(QString::fromUtf8(beside.standardOutput).trimmed(),
                 path(QStringLiteral("copy 已解压")));
        QVERIFY(QString::fromUtf8(beside.standardError)
                    .contains(QStringLiteral("解压完成 · 1 个压缩包，原文件已保留")));
    }
};

QTEST_GUILESS_MAIN(TestUnpackCli)
#include "tst_unpackcli.moc"
