/*
 * Builds small trees in fresh folders from UnpackFixture and runs
 * ArchiveExtraction::validateExtractedTree on them. Each case compares the text outcomeOf returns:
 * ok, or the error kind followed by its message. Cases cover links and FIFOs, the byte limit
 * around ten bytes, a folder the check cannot read, a folder whose name is not UTF-8, and the item
 * limit with folders counted. cleanup runs verifyTest after every case.
 */
#include "common/EngineTestSupport.h"
#include "common/TestSupport.h"
#include "common/UnpackFixture.h"
#include "engine/runner/EngineState.h"
#include "engine/unpack/ArchiveExtraction.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vondle;
using namespace vondle::test;

namespace {

// The expected outcome when the bytes exceed the limit, shared by every byte-limit case.
const QString tooLarge = QStringLiteral("invalidInput: 压缩包解压后过大");

} // namespace

// The check of an unpacked tree on disk, before it is published: links, special files, the
// byte and item limits, whatever the folders are named.
class TestExtractedTree final : public QObject, private UnpackFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { prepareProgram(); }
    void cleanup() { verifyTest(); }

    // The on-disk gate catches what no listing showed.
    void validateExtractedTree_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("outcome");

        QTest::newRow("plain") << QStringLiteral("plain") << QStringLiteral("ok");
        QTest::newRow("symlink") << QStringLiteral("symlink")
                                 << QStringLiteral("invalidInput: 不支持符号链接");
        QTest::newRow("hardlink") << QStringLiteral("hardlink")
                                  << QStringLiteral("invalidInput: 不支持硬链接");
        QTest::newRow("fifo") << QStringLiteral("fifo")
                              << QStringLiteral(
                                     "invalidInput: 仅支持普通文件和目录，不能归档管道或设备文件");
        // limit-N sets the byte limit to N. The tree holds ten bytes, so a limit of 10 passes and
        // a limit of 9 is too large.
        QTest::newRow("bytes-at-limit") << QStringLiteral("limit-10") << QStringLiteral("ok");
        QTest::newRow("bytes-beyond-limit") << QStringLiteral("limit-9") << tooLarge;
    }

    void validateExtractedTree() {
        QFETCH(QString, kind);
        QFETCH(QString, outcome);
        const QString root = freshFolder();
        // Ten bytes in two folders, which the check may count on different threads.
        writeFile(root + QStringLiteral("/d/a.txt"), "01234");
        writeFile(root + QStringLiteral("/g/b.txt"), "56789");
        // The extra entry is placed in d under the name e, beside a plain file. The hard link
        // gives a.txt a second name, which is refused even though both names are regular files.
        const QByteArray deep = QFile::encodeName(root + QStringLiteral("/d/e"));
        if (kind == QStringLiteral("symlink"))
            QCOMPARE(::symlink("a.txt", deep.constData()), 0);
        if (kind == QStringLiteral("hardlink"))
            QCOMPARE(::link(QFile::encodeName(root + QStringLiteral("/d/a.txt")).constData(),
                            deep.constData()),
                     0);
        if (kind == QStringLiteral("fifo"))
            QCOMPARE(::mkfifo(deep.constData(), 0600), 0);
        // Other kinds run with no limit, so only the entry's type decides their outcome.
        std::optional<qint64> limit;
        if (kind.startsWith(QStringLiteral("limit-")))
            limit = kind.mid(6).toLongLong();
        QCOMPARE(outcomeOf([&] {
                     ArchiveExtraction::validateExtractedTree(root, CancellationPoll(), limit);
                 }),
                 outcome);
    }

    void unreadableFolderCannotBeVerified() {
        const QString root = freshFolder();
        writeFile(root + QStringLiteral("/locked/hidden.txt"), "x");
        QVERIFY(::symlink("/etc",
                          QFile::encodeName(root + QStringLiteral("/locked/l")).constData()) == 0);
        // The folder gets write without read or execute, so the check cannot list it and the
        // symlink inside stays unseen. The outcome must be a failure to verify, not a tree that
        // passes.
        QFile::setPermissions(root + QStringLiteral("/locked"), QFileDevice::WriteOwner);
        QString outcome;
        const bool enforced = runWithFilePermissionsEnforced([&] {
            outcome = outcomeOf(
                [&] { ArchiveExtraction::validateExtractedTree(root, CancellationPoll()); });
        });
        // Permissions are restored before any skip or comparison, so the folder can be read and
        // removed afterwards whatever the outcome.
        QFile::setPermissions(root + QStringLiteral("/locked"), QFileDevice::ReadOwner |
                                                                    QFileDevice::WriteOwner |
                                                                    QFileDevice::ExeOwner);
        // When permissions are not enforced, as for root, the folder stays readable and the
        // outcome says nothing.
        if (!enforced)
            QSKIP("file permissions cannot be enforced for this user");
        QCOMPARE(outcome, QStringLiteral("failed: 无法验证解压内容"));
    }

    // A folder whose name is not UTF-8 is walked by its bytes: its contents are checked, not
    // lost to a name that does not survive decoding.
    void checksFoldersNamedInOtherEncodings() {
        const QString root = freshFolder();
        QVERIFY(QDir().mkpath(root + QStringLiteral("/other")));
        // The five bytes given here sit under the GBK-named folder. A limit of 5 passing and a
        // limit of 4 failing shows those bytes were counted.
        const QByteArray folder = makeFolderNamedInGbk(root, "12345");
        QCOMPARE(outcomeOf([&] {
                     ArchiveExtraction::validateExtractedTree(root, CancellationPoll(), 5);
                 }),
                 QStringLiteral("ok"));
        QCOMPARE(outcomeOf([&] {
                     ArchiveExtraction::validateExtractedTree(root, CancellationPoll(), 4);
                 }),
                 tooLarge);
        // A symlink inside that folder is reported too, so entries under a non-UTF-8 name are
        // inspected, not only summed.
        QCOMPARE(::symlink("data.bin", QByteArray(folder + "/link").constData()), 0);
        QCOMPARE(
            outcomeOf([&] { ArchiveExtraction::validateExtractedTree(root, CancellationPoll()); }),
            QStringLiteral("invalidInput: 不支持符号链接"));
    }

    // Folders count as items: 10 folders and 99,990 files are exactly the limit.
    void itemLimitOnDisk() {
        const QString root = freshFolder();
        // 10 folders of 9,999 files make 99,990 files; counting the folders as well gives 100,000
        // items.
        for (int folder = 0; folder < 10; ++folder) {
            const QString path = root + QStringLiteral("/d%1").arg(folder);
            QVERIFY(QDir().mkdir(path));
            // Files are made relative to the open folder, and mknodat with S_IFREG creates each
            // empty regular file without opening it.
            const int dir = ::open(QFile::encodeName(path).constData(), O_DIRECTORY | O_CLOEXEC);
            QVERIFY(dir >= 0);
            char name[16];
            for (int file = 0; file < 9'999; ++file) {
                // Names run up to f9998, which fits the 16-byte buffer with its terminator.
                std::snprintf(name, sizeof name, "f%d", file);
                QCOMPARE(::mknodat(dir, name, S_IFREG | 0600, 0), 0);
            }
            ::close(dir);
        }
        QCOMPARE(
            outcomeOf([&] { ArchiveExtraction::validateExtractedTree(root, CancellationPoll()); }),
            QStringLiteral("ok"));
        // One more empty file makes 100,001 items. Because it holds zero bytes, the refusal must
        // come from the count, not the size.
        writeFile(root + QStringLiteral("/one-more"), {});
        QCOMPARE(
            outcomeOf([&] { ArchiveExtraction::validateExtractedTree(root, CancellationPoll()); }),
            QStringLiteral("invalidInput: 条目过多"));
    }
};

QTEST_GUILESS_MAIN(TestExtractedTree)
#include "tst_extractedtree.moc"
