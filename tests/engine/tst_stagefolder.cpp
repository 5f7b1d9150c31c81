/*
 * Tests the staging folder a result is built in. Each folder must be named with the hidden prefix
 * and an upper-case UUID, and two made in one base must get different names. Its lock file must
 * stay held through one close-on-exec descriptor for the folder's whole life. Making one where the
 * base is not an existing folder must fail with an input error and create nothing. Destroying it
 * must remove whatever an archive left inside. Each test makes its own temporary base and ends by
 * checking exactly what is left in it.
 */
#include "common/TestSupport.h"
#include "engine/EngineError.h"
#include "engine/files/StageFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace vondle;
using namespace vondle::test;

// The hidden folder every result is made in: its name, its owner's lock, and its removal
// whatever an archive left in it.
class TestStageFolder final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stageFolderName() {
        QTemporaryDir base;
        // Both folders live until the end of the test, so a second name differing from the first
        // shows that two folders in one base cannot collide.
        const StageFolder first = StageFolder::make(base.path());
        const StageFolder second = StageFolder::make(base.path());

        // The name is the path less the base and its separator; rebuilding the path from base and
        // name on the next line proves the folder sits directly in the base, not deeper.
        const QString name = first.path().mid(base.path().size() + 1);
        QCOMPARE(first.path(), base.path() + QLatin1Char('/') + name);
        // Static, so the pattern is compiled once. It demands upper-case hex in 8-4-4-4-12 groups,
        // with no braces and nothing after the last group.
        static const QRegularExpression format(QStringLiteral(
            "^\\.varnholt-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        QVERIFY2(format.match(name).hasMatch(), qPrintable(name));
        QVERIFY(QFileInfo(first.path()).isDir());
        // The lock file starts with a dot, so this passes only if the listing includes hidden
        // entries; a fresh folder holds nothing but it.
        QCOMPARE(vondle::test::folderNames(first.path()), QStringList{QStringLiteral(".owner")});
        QVERIFY(second.path() != first.path());
    }

    // The owner's lock is what tells a live staging folder from one a killed run left: it must be
    // held for the folder's life, by a descriptor that no started program inherits (a compressor
    // outliving its program would keep a dead run's folder looking alive).
    void stageFolderIsLockedByItsOwner() {
        QTemporaryDir base;
        QString lockPath;
        {
            const StageFolder stage = StageFolder::make(base.path());
            // Kept outside the scope so the lock file's absence can be checked after the folder is
            // destroyed.
            lockPath = stage.filePath(QStringLiteral(".owner"));
            QVERIFY(stageLockIsHeld(stage.path()));

            int holders = 0;
            // Each entry of /proc/self/fd is a symbolic link to what that descriptor has open, so
            // counting links to the lock file counts every descriptor in this process that holds
            // it.
            const QDir fds(QStringLiteral("/proc/self/fd"));
            for (const QString& fd :
                 fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
                if (QFile::symLinkTarget(fds.filePath(fd)) != lockPath)
                    continue;
                ++holders;
                const QByteArray info =
                    vondle::test::readFile(QStringLiteral("/proc/self/fdinfo/") + fd);
                // fdinfo gives the open flags in octal after the "flags:" label. The text up to
                // the line end is parsed in base 8 and tested for O_CLOEXEC; for example, 02100002
                // has that bit set.
                const QByteArray flags = info.mid(info.indexOf("flags:") + 6).trimmed();
                QVERIFY2(flags.left(flags.indexOf('\n')).toUInt(nullptr, 8) & O_CLOEXEC,
                         info.constData());
            }
            // Exactly one descriptor refers to the lock file while the folder lives.
            QCOMPARE(holders, 1);
        }
        // Leaving the scope destroyed the folder, so the lock file and the folder are both gone
        // and the base is empty again.
        QVERIFY(!QFileInfo::exists(lockPath));
        QCOMPARE(vondle::test::folderNames(base.path()), QStringList());
    }

    void stageFolderNeedsAnExistingFolder_data() {
        // Each row names a path under the base that is not an existing folder: absent, under an
        // absent parent, or a regular file.
        QTest::addColumn<QString>("near");

        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("missing parent") << QStringLiteral("missing/deeper");
        QTest::newRow("a file") << QStringLiteral("file.txt");
    }

    void stageFolderNeedsAnExistingFolder() {
        QFETCH(QString, near);

        QTemporaryDir base;
        vondle::test::writeFile(base.filePath(QStringLiteral("file.txt")), "file");
        // The result is checked for presence and then dereferenced, so it holds the error only
        // when the call threw one.
        const auto error = thrownBy<EngineError>([&] { StageFolder::make(base.filePath(near)); });
        QVERIFY(error);
        QCOMPARE(error->kind(), EngineError::Kind::InvalidInput);
        // All three rows expect the same payload, so a regular file in the folder's place is
        // reported just like a missing folder.
        QCOMPARE(error->payload(), QStringLiteral("输出目录不存在"));
        // A failed call must create nothing, neither the missing folder, nor its parent, nor a
        // stage beside the file.
        QCOMPARE(vondle::test::folderNames(base.path()), QStringList{QStringLiteral("file.txt")});
    }

    // What an archive may leave in a stage: read-only and unreadable folders, read-only files and
    // links to folders outside, which must survive.
    void stageFolderIsRemovedCompletely() {
        QTemporaryDir base;
        const QDir dir(base.path());
        vondle::test::writeFile(dir.filePath(QStringLiteral("outside/keep.txt")), "keep");
        QString stagePath;
        // Set inside the lambda; it stays false if the lambda never ran.
        bool permissionsEnforced = false;
        // Runs the body in a state where file permissions bind; a false result means that state
        // could not be reached, and the test is skipped.
        const bool ran = vondle::test::runWithFilePermissionsEnforced([&] {
            // Held in an optional so the folder can be destroyed inside the lambda, while
            // permissions are still enforced.
            std::optional<StageFolder> stage(StageFolder::make(base.path()));
            stagePath = stage->path();
            const QString readOnly = stage->filePath(QStringLiteral("read-only"));
            const QString locked = stage->filePath(QStringLiteral("locked"));
            vondle::test::writeFile(readOnly + QStringLiteral("/inner/file.txt"), "x");
            vondle::test::writeFile(readOnly + QStringLiteral("/file.txt"), "x");
            vondle::test::writeFile(locked + QStringLiteral("/deeper/file.txt"), "x");
            QFile::link(dir.filePath(QStringLiteral("outside")),
                        stage->filePath(QStringLiteral("link")));
            // Mode 0555 takes away write permission, so no entry inside these folders can be
            // unlinked while the mode stands; the inner file is made read-only as well.
            for (const QString& path : QStringList{readOnly + QStringLiteral("/inner/file.txt"),
                                                   readOnly + QStringLiteral("/inner"), readOnly,
                                                   locked + QStringLiteral("/deeper")})
                ::chmod(encoded(path).constData(), 0555);
            ::chmod(encoded(locked).constData(), 0);
            // Proves that permissions really bind here: unlinking a file from a read-only folder
            // must fail with EACCES. If it succeeded, the removal below would prove nothing.
            permissionsEnforced =
                ::unlink(encoded(readOnly + QStringLiteral("/file.txt")).constData()) != 0 &&
                errno == EACCES;
            // Destroying the folder here, while permissions are enforced, is the removal under
            // test.
            stage.reset();
        });
        if (!ran)
            QSKIP("cannot drop the capabilities that bypass file permissions");
        QVERIFY(permissionsEnforced);
        QVERIFY(!stagePath.isEmpty());
        QVERIFY(!QFileInfo::exists(stagePath));
        // The link inside the stage pointed at this folder. Its file must survive unchanged, so
        // the removal deleted the link and not what it pointed to.
        QCOMPARE(vondle::test::readFile(dir.filePath(QStringLiteral("outside/keep.txt"))),
                 QByteArray("keep"));
        QCOMPARE(vondle::test::folderNames(base.path()), QStringList{QStringLiteral("outside")});
    }
};

QTEST_GUILESS_MAIN(TestStageFolder)
#include "tst_stagefolder.moc"
