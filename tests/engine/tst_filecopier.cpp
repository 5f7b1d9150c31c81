/*
 * Exercises FileCopier::copyInput, which copies a file or folder into a target folder and returns
 * the base name it chose there. The data-driven case builds each source under src/ and fills the
 * target with names that are already taken, as regular files or as links to a missing path. It
 * then checks the returned name, the copy's contents, and that nothing already in the target
 * changed. A second case checks that permission bits and nanosecond modification times survive for
 * a whole tree and for a lone file. The third checks that a tree holding a link is refused and
 * leaves the target empty.
 */
#include "common/TestSupport.h"
#include "engine/EngineError.h"
#include "engine/pack/FileCopier.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace vondle;
using namespace vondle::test;

// Copies of inputs gathered from several folders: under a free name, byte for byte with mode and
// time, and only after the source passed the checks.
class TestFileCopier final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Occupied names starting with "->" are dangling links.
    void copyInputChoosesAFreeName_data() {
        // Each row gives the source's base name, whether the source is a folder, the names already
        // present in the target, and the name copyInput must return.
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QStringList>("occupied");
        QTest::addColumn<QString>("expected");

        // Turns a braced list of UTF-8 literals into a QStringList, so that rows with the Chinese
        // name or with no names at all stay one expression.
        const auto names = [](std::initializer_list<const char*> texts) {
            QStringList result;
            for (const char* text : texts)
                result << QString::fromUtf8(text);
            return result;
        };
        QTest::newRow("free") << QStringLiteral("report.pdf") << false << names({})
                              << QStringLiteral("report.pdf");
        // With report.pdf and report (2).pdf both taken, the counter passes over 2 and lands on 3.
        QTest::newRow("taken twice")
            << QStringLiteral("report.pdf") << false << names({"report.pdf", "report (2).pdf"})
            << QStringLiteral("report (3).pdf");
        // Only the last dot starts the extension, so the counter goes before .gz and not before
        // .tar.gz.
        QTest::newRow("two extensions")
            << QStringLiteral("archive.tar.gz") << false << names({"archive.tar.gz"})
            << QStringLiteral("archive.tar (2).gz");
        // For a folder the dot is not treated as an extension, so the counter goes at the very
        // end.
        QTest::newRow("folder with a dot")
            << QStringLiteral("my.photos") << true << names({"my.photos"})
            << QStringLiteral("my.photos (2)");
        QTest::newRow("no extension") << QStringLiteral("README") << false << names({"README"})
                                      << QStringLiteral("README (2)");
        // A leading dot on its own is not an extension either, so .profile becomes .profile (2).
        QTest::newRow("hidden file") << QStringLiteral(".profile") << false << names({".profile"})
                                     << QStringLiteral(".profile (2)");
        QTest::newRow("Chinese name") << QStringLiteral("报告.docx") << false
                                      << names({"报告.docx"}) << QStringLiteral("报告 (2).docx");
        // A link to a file that does not exist still takes its name, even though nothing exists at
        // the path it points to.
        QTest::newRow("taken by a dangling link")
            << QStringLiteral("report.pdf") << false << names({"->report.pdf"})
            << QStringLiteral("report (2).pdf");
    }

    void copyInputChoosesAFreeName() {
        QFETCH(QString, source);
        QFETCH(bool, folder);
        QFETCH(QStringList, occupied);
        QFETCH(QString, expected);

        QTemporaryDir base;
        const QDir dir(base.path());
        // Sources live under src/ so that they never clash with the target folder into. A folder
        // source gets one file inside so that its tree is not empty.
        const QString from = dir.filePath(QStringLiteral("src/") + source);
        if (folder)
            vondle::test::writeFile(from + QStringLiteral("/inside.txt"), "inside");
        else
            vondle::test::writeFile(from, "source");
        const QString into = dir.filePath(QStringLiteral("into"));
        QVERIFY(dir.mkpath(QStringLiteral("into")));
        // A name prefixed with -> becomes a symlink to base/gone, which is never created, so the
        // link dangles; mid(2) strips the prefix. Every other name becomes a regular file.
        for (QString name : occupied) {
            if (name.startsWith(QStringLiteral("->")))
                QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")),
                                    into + QLatin1Char('/') + name.mid(2)));
            else
                vondle::test::writeFile(into + QLatin1Char('/') + name, "occupied");
        }
        // Fingerprint taken before the copy, so that afterwards the test can prove no occupied
        // entry was overwritten or removed.
        const auto occupiedBefore = vondle::test::treeFingerprint(into);

        QCOMPARE(FileCopier::copyInput(from, into, {}), expected);
        const QString copy = into + QLatin1Char('/') + expected;
        if (folder)
            QCOMPARE(vondle::test::treeFingerprint(copy), vondle::test::treeFingerprint(from));
        else
            QCOMPARE(vondle::test::readFile(copy), QByteArray("source"));
        // Drops the new copy and, for a folder, everything under it; what remains must equal the
        // earlier fingerprint exactly. Matching expected plus '/' keeps an unrelated name that
        // merely starts with the expected one from being dropped.
        auto occupiedAfter = vondle::test::treeFingerprint(into);
        for (auto it = occupiedAfter.begin(); it != occupiedAfter.end();) {
            if (it.key() == expected || it.key().startsWith(expected + QLatin1Char('/')))
                it = occupiedAfter.erase(it);
            else
                ++it;
        }
        QCOMPARE(occupiedAfter, occupiedBefore);
    }

    // Large enough for several chunks of the fallback copy.
    void copiesKeepContentModeAndTime() {
        QTemporaryDir base;
        const QDir dir(base.path());
        const QString tree = dir.filePath(QStringLiteral("src/tree"));
        // The size is 5 × 512 KiB + 3 bytes. Because 2,621,443 is odd, it is not a multiple of any
        // power-of-two chunk, so the final chunk is always short.
        QByteArray big(5 * 512 * 1024 + 3, '\0');
        // A varying pattern rather than zeros, so that a copy which dropped or reordered chunks
        // would differ.
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char((i * 7919) >> 5);
        const QList<QPair<QString, mode_t>> files = {
            {QStringLiteral("big.bin"), 0640},
            {QStringLiteral("run.sh"), 0750},
            {QStringLiteral("sub/odd"), 0604},
            {QStringLiteral("sub/.hidden"), 0600},
        };
        // Each file gets its own whole-second time, one above the previous file's, with the same
        // nonzero nanosecond part. A copy that kept only whole seconds would therefore fail the
        // check below.
        qint64 seconds = 1'500'000'000;
        for (const auto& [name, mode] : files) {
            const QString path = tree + QLatin1Char('/') + name;
            vondle::test::writeFile(path, name == QStringLiteral("big.bin") ? big : name.toUtf8());
            // chmod after writing so that the mode is exactly the listed one and not shaped by the
            // umask; the list also covers execute bits and differing group and other bits.
            QCOMPARE(::chmod(encoded(path).constData(), mode), 0);
            setModified(path, ++seconds, 123456789);
        }
        // An empty folder must appear in the copy's fingerprint as well.
        QVERIFY(dir.mkpath(QStringLiteral("src/tree/sub/empty")));
        const QString into = dir.filePath(QStringLiteral("into"));
        QVERIFY(dir.mkpath(QStringLiteral("into")));

        // The tree is copied first. run.sh, copied afterwards from inside that tree, keeps its own
        // name because the target holds only tree at that point.
        QCOMPARE(FileCopier::copyInput(tree, into, {}), QStringLiteral("tree"));
        QCOMPARE(FileCopier::copyInput(tree + QStringLiteral("/run.sh"), into, {}),
                 QStringLiteral("run.sh"));

        QCOMPARE(vondle::test::treeFingerprint(into + QStringLiteral("/tree")),
                 vondle::test::treeFingerprint(tree));
        QCOMPARE(vondle::test::readFile(into + QStringLiteral("/run.sh")), QByteArray("run.sh"));
        const auto sameModeAndTime = [](const QString& original, const QString& copy) {
            const struct stat from = statusOf(original);
            const struct stat to = statusOf(copy);
            // Only the permission bits (mask 07777) are compared; times must match down to the
            // nanosecond.
            return (from.st_mode & 07777) == (to.st_mode & 07777) &&
                   from.st_mtim.tv_sec == to.st_mtim.tv_sec &&
                   from.st_mtim.tv_nsec == to.st_mtim.tv_nsec;
        };
        for (const auto& [name, mode] : files)
            QVERIFY2(sameModeAndTime(tree + QLatin1Char('/') + name,
                                     into + QStringLiteral("/tree/") + name),
                     qPrintable(name));
        QVERIFY(
            sameModeAndTime(tree + QStringLiteral("/run.sh"), into + QStringLiteral("/run.sh")));
    }

    void copyInputChecksBeforeCopying() {
        QTemporaryDir base;
        const QDir dir(base.path());
        const QString tree = dir.filePath(QStringLiteral("tree"));
        vondle::test::writeFile(tree + QStringLiteral("/a.txt"), "a");
        // The link is made after a.txt and sorts after it as z-link. If copying began before the
        // check, a.txt would already sit in the target, so an empty target proves the check came
        // first.
        QVERIFY(QFile::link(tree + QStringLiteral("/a.txt"), tree + QStringLiteral("/z-link")));
        QVERIFY(dir.mkpath(QStringLiteral("into")));

        const auto error = thrownBy<EngineError>(
            [&] { FileCopier::copyInput(tree, dir.filePath(QStringLiteral("into")), {}); });
        QVERIFY(error);
        QCOMPARE(error->payload(), QStringLiteral("不支持符号链接"));
        // No partial copy may remain: folderNames must report nothing in the target.
        QCOMPARE(vondle::test::folderNames(dir.filePath(QStringLiteral("into"))), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestFileCopier)
#include "tst_filecopier.moc"
