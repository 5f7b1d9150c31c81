#include "common/TestSupport.h"
#include "engine/EngineError.h"
#include "engine/files/DiskSpace.h"
#include "engine/files/FileError.h"
#include "engine/files/PathTools.h"
#include "engine/files/StageFolder.h"
#include "engine/pack/FileCopier.h"
#include "engine/pack/SourceChecks.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vondle;
using vondle::test::thrownBy;

namespace {

constexpr qint64 reserve = 16 * 1024 * 1024;
constexpr qint64 unknown = -1;

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

struct stat statusOf(const QString& path) {
    struct stat status {};
    ::lstat(encoded(path).constData(), &status);
    return status;
}

void setModified(const QString& path, qint64 seconds, long nanoseconds) {
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    QCOMPARE(::utimensat(AT_FDCWD, encoded(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Makes one item of the given kind at `path`; `elsewhere` is a folder outside the tree under
// test, for link targets and second hard links.
void makeItem(const QString& kind, const QString& path, const QString& elsewhere) {
    QDir().mkpath(PathTools::parentPath(path));
    if (kind == QStringLiteral("file")) {
        vondle::test::writeFile(path, "plain");
    } else if (kind == QStringLiteral("folder")) {
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inner")));
    } else if (kind == QStringLiteral("link to a file")) {
        vondle::test::writeFile(elsewhere + QStringLiteral("/target.txt"), "target");
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/target.txt"), path));
    } else if (kind == QStringLiteral("link to a folder")) {
        QVERIFY(QFile::link(elsewhere, path));
    } else if (kind == QStringLiteral("dangling link")) {
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/gone"), path));
    } else if (kind == QStringLiteral("hard-linked file")) {
        vondle::test::writeFile(path, "twice");
        QCOMPARE(::link(encoded(path).constData(),
                        encoded(elsewhere + QStringLiteral("/second-name")).constData()),
                 0);
    } else if (kind == QStringLiteral("fifo")) {
        QCOMPARE(::mkfifo(encoded(path).constData(), 0600), 0);
    } else if (kind == QStringLiteral("socket")) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = encoded(path);
        QVERIFY(fd >= 0 && std::size_t(name.size()) < sizeof address.sun_path);
        std::copy(name.begin(), name.end(), address.sun_path);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    } else {
        QFAIL("unknown kind");
    }
}

} // namespace

class TestSourceChecks final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each kind is tried as an input of its own and deep inside a folder that is the input.
    void refusesLinksAndSpecialItems_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("nested");
        QTest::addColumn<QString>("message"); // empty: accepted

        const QString special = QStringLiteral("仅支持普通文件和目录，不能归档管道或设备文件");
        const QList<QPair<QString, QString>> kinds = {
            {QStringLiteral("file"), QString()},
            {QStringLiteral("folder"), QString()},
            {QStringLiteral("link to a file"), QStringLiteral("不支持符号链接")},
            {QStringLiteral("link to a folder"), QStringLiteral("不支持符号链接")},
            {QStringLiteral("dangling link"), QStringLiteral("不支持符号链接")},
            {QStringLiteral("hard-linked file"), QStringLiteral("不支持硬链接")},
            {QStringLiteral("fifo"), special},
            {QStringLiteral("socket"), special},
        };
        for (const auto& [kind, message] : kinds) {
            for (bool nested : {false, true}) {
                const QString tag = kind + (nested ? QStringLiteral(", nested") : QString());
                QTest::newRow(qPrintable(tag)) << kind << nested << message;
            }
        }
    }
    void refusesLinksAndSpecialItems() {
        QFETCH(QString, kind);
        QFETCH(bool, nested);
        QFETCH(QString, message);

        QTemporaryDir base;
        const QString elsewhere = base.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        const QString tree = base.filePath(QStringLiteral("tree"));
        const QString item = nested ? tree + QStringLiteral("/deep/.item") : tree;
        makeItem(kind, item, elsewhere);
        if (nested)
            vondle::test::writeFile(tree + QStringLiteral("/deep/plain.txt"), "fine");

        const auto validated =
            thrownBy<EngineError>([&] { SourceChecks::validateSourceTree(tree, {}); });
        const auto linkChecked = thrownBy<EngineError>([&] { SourceChecks::rejectLink(item); });
        QCOMPARE(validated ? validated->payload() : QString(), message);
        QCOMPARE(linkChecked ? linkChecked->payload() : QString(), message);
        if (validated)
            QCOMPARE(validated->kind(), EngineError::Kind::InvalidInput);
    }

    void snapshot_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("outcome"); // same, differs or refused

        QTest::newRow("nothing") << QStringLiteral("nothing") << QStringLiteral("same");
        QTest::newRow("touched") << QStringLiteral("touch") << QStringLiteral("differs");
        QTest::newRow("touched within the same second")
            << QStringLiteral("touch nanoseconds") << QStringLiteral("differs");
        QTest::newRow("replaced by an equal copy")
            << QStringLiteral("replace") << QStringLiteral("differs");
        QTest::newRow("grown") << QStringLiteral("append") << QStringLiteral("differs");
        QTest::newRow("removed from a folder")
            << QStringLiteral("remove nested") << QStringLiteral("differs");
        QTest::newRow("added to a folder") << QStringLiteral("add") << QStringLiteral("differs");
        QTest::newRow("input file vanished")
            << QStringLiteral("remove input") << QStringLiteral("refused");
        QTest::newRow("input folder vanished")
            << QStringLiteral("remove folder") << QStringLiteral("refused");
    }
    void snapshot() {
        QFETCH(QString, change);
        QFETCH(QString, outcome);

        QTemporaryDir base;
        const QDir dir(base.path());
        const QString folder = dir.filePath(QStringLiteral("src"));
        const QString nested = dir.filePath(QStringLiteral("src/sub/b.txt"));
        const QString single = dir.filePath(QStringLiteral("single.txt"));
        vondle::test::writeFile(dir.filePath(QStringLiteral("src/a.txt")), "alpha");
        vondle::test::writeFile(nested, "beta");
        vondle::test::writeFile(single, "single");
        // Two folders in the input, so that the walk is shared out among threads.
        vondle::test::writeFile(dir.filePath(QStringLiteral("src/other/c.txt")), "gamma");
        setModified(nested, 1'600'000'000, 100);
        const QStringList inputs = {folder, single};

        const SourceSnapshot before = SourceChecks::snapshotSources(inputs, {});
        QStringList keys = before.paths();
        QStringList expectedKeys = {folder,
                                    dir.filePath(QStringLiteral("src/a.txt")),
                                    dir.filePath(QStringLiteral("src/sub")),
                                    nested,
                                    dir.filePath(QStringLiteral("src/other")),
                                    dir.filePath(QStringLiteral("src/other/c.txt")),
                                    single};
        keys.sort();
        expectedKeys.sort();
        QCOMPARE(keys, expectedKeys);

        if (change == QStringLiteral("touch")) {
            setModified(nested, 1'600'000'001, 100);
        } else if (change == QStringLiteral("touch nanoseconds")) {
            setModified(nested, 1'600'000'000, 200);
        } else if (change == QStringLiteral("replace")) {
            const QString copy = nested + QStringLiteral(".new");
            vondle::test::writeFile(copy, "beta");
            setModified(copy, 1'600'000'000, 100);
            QCOMPARE(::rename(encoded(copy).constData(), encoded(nested).constData()), 0);
        } else if (change == QStringLiteral("append")) {
            QFile file(nested);
            QVERIFY(file.open(QIODevice::Append));
            file.write("!");
        } else if (change == QStringLiteral("remove nested")) {
            QVERIFY(QFile::remove(nested));
        } else if (change == QStringLiteral("add")) {
            vondle::test::writeFile(dir.filePath(QStringLiteral("src/sub/c.txt")), "");
        } else if (change == QStringLiteral("remove input")) {
            QVERIFY(QFile::remove(single));
        } else if (change == QStringLiteral("remove folder")) {
            QVERIFY(QDir(folder).removeRecursively());
        }

        SourceSnapshot after;
        const auto error =
            thrownBy<EngineError>([&] { after = SourceChecks::snapshotSources(inputs, {}); });
        if (outcome == QStringLiteral("refused")) {
            QVERIFY(error);
            QCOMPARE(error->kind(), EngineError::Kind::InvalidInput);
            QCOMPARE(error->payload(), QStringLiteral("压缩期间源文件发生变化，未发布结果"));
            return;
        }
        QVERIFY(!error);
        QCOMPARE(after == before, outcome == QStringLiteral("same"));
    }

    // Snapshots compare as sets of paths with signatures: the order the items were met in, or
    // the parts a snapshot was joined from, do not matter.
    void snapshotsCompareWhateverTheOrder() {
        struct stat first {};
        first.st_ino = 1;
        first.st_size = 5;
        struct stat second = first;
        second.st_ino = 2;

        SourceSnapshot walked;
        walked.add("/t/a", first);
        walked.add("/t/b", second);
        SourceSnapshot reversed;
        reversed.add("/t/b", second);
        reversed.add("/t/a", first);
        SourceSnapshot joined;
        joined.add("/t/b", second);
        SourceSnapshot tail;
        tail.add("/t/a", first);
        joined.append(std::move(tail));
        SourceSnapshot split;
        split.add("/t/a", first);
        SourceSnapshot rest;
        rest.add("/t/b", second);
        split.append(SourceSnapshot());
        split.append(std::move(rest));
        SourceSnapshot swapped;
        swapped.add("/t/a", second);
        swapped.add("/t/b", first);
        SourceSnapshot renamed;
        renamed.add("/t/a", first);
        renamed.add("/t/c", second);

        QVERIFY(walked == reversed);
        QVERIFY(walked == joined);
        QVERIFY(walked == split);
        QVERIFY(split == walked);
        QCOMPARE(joined.paths(), (QStringList{QStringLiteral("/t/b"), QStringLiteral("/t/a")}));
        QVERIFY(!(walked == swapped));
        QVERIFY(!(walked == renamed));
        QVERIFY(!(walked == SourceSnapshot()));
    }

    void sourceBytes_data() {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<qint64>("expected");

        QTest::newRow("one file") << QStringList{QStringLiteral("single.txt")} << qint64(10);
        QTest::newRow("a folder") << QStringList{QStringLiteral("src")} << qint64(9);
        QTest::newRow("empty folder") << QStringList{QStringLiteral("src/empty")} << qint64(0);
        QTest::newRow("both") << QStringList{QStringLiteral("src"), QStringLiteral("single.txt")}
                              << qint64(19);
    }
    void sourceBytes() {
        QFETCH(QStringList, inputs);
        QFETCH(qint64, expected);

        QTemporaryDir base;
        const QDir dir(base.path());
        vondle::test::writeFile(dir.filePath(QStringLiteral("single.txt")), "0123456789");
        vondle::test::writeFile(dir.filePath(QStringLiteral("src/a.txt")), "alpha");
        vondle::test::writeFile(dir.filePath(QStringLiteral("src/sub/b.txt")), "beta");
        QVERIFY(dir.mkpath(QStringLiteral("src/empty")));
        for (QString& input : inputs)
            input = dir.filePath(input);

        QCOMPARE(SourceChecks::sourceBytes(inputs, {}), expected);
    }

    // A folder whose name is not UTF-8 is walked by its bytes, so nothing in it goes unmeasured.
    void surveyWalksFoldersNamedInOtherEncodings() {
        QTemporaryDir base;
        const QString root = base.filePath(QStringLiteral("src"));
        vondle::test::writeFile(root + QStringLiteral("/other/a.txt"), "abc");
        vondle::test::makeFolderNamedInGbk(root, "12345");

        const SourceChecks::SourceSurvey survey = SourceChecks::surveySources({root}, {});
        QCOMPARE(survey.totalBytes, qint64(8));
        QVERIFY(survey.allPlain);
        QCOMPARE(survey.snapshot.size(), qsizetype(5));
    }

    // Paths are relative to a folder holding a/b/ (with out.zip in it), a/bc/, to-b -> a/b and
    // alias -> a.
    void destinationInsideInputs_data() {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<bool>("refused");

        const auto list = [](std::initializer_list<const char*> texts) {
            QStringList result;
            for (const char* text : texts)
                result << QString::fromLatin1(text);
            return result;
        };
        QTest::newRow("inside an input folder")
            << QStringLiteral("a/b/out.zip") << list({"a/b"}) << true;
        QTest::newRow("equal to an input folder") << QStringLiteral("a/b") << list({"a/b"}) << true;
        QTest::newRow("deep below, not yet made")
            << QStringLiteral("a/b/x/y/out.zip") << list({"a/b"}) << true;
        QTest::newRow("through ..") << QStringLiteral("a/bc/../b/out.zip") << list({"a/b"}) << true;
        QTest::newRow("through a link to the input")
            << QStringLiteral("to-b/out.zip") << list({"a/b"}) << true;
        QTest::newRow("input named through a link")
            << QStringLiteral("a/b/out.zip") << list({"alias/b"}) << true;
        QTest::newRow("second input")
            << QStringLiteral("a/b/out.zip") << list({"a/bc", "a/b"}) << true;
        QTest::newRow("sibling with a longer name")
            << QStringLiteral("a/b/out.zip") << list({"a/bc"}) << false;
        QTest::newRow("beside an input with a shorter name")
            << QStringLiteral("a/bc/out.zip") << list({"a/b"}) << false;
        QTest::newRow("input is the file itself")
            << QStringLiteral("a/b/out.zip") << list({"a/b/out.zip"}) << false;
        QTest::newRow("beside the input") << QStringLiteral("a/out.zip") << list({"a/b"}) << false;
        QTest::newRow("input missing")
            << QStringLiteral("a/b/out.zip") << list({"a/missing"}) << false;
    }
    void destinationInsideInputs() {
        QFETCH(QString, destination);
        QFETCH(QStringList, inputs);
        QFETCH(bool, refused);

        QTemporaryDir base;
        const QDir dir(base.path());
        vondle::test::writeFile(dir.filePath(QStringLiteral("a/b/out.zip")), "zip");
        QVERIFY(dir.mkpath(QStringLiteral("a/bc")));
        QVERIFY(
            QFile::link(dir.filePath(QStringLiteral("a/b")), dir.filePath(QStringLiteral("to-b"))));
        QVERIFY(
            QFile::link(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("alias"))));
        for (QString& input : inputs)
            input = dir.filePath(input);

        const auto error = thrownBy<EngineError>([&] {
            SourceChecks::rejectDestinationInsideInputs(dir.filePath(destination), inputs);
        });
        QCOMPARE(error.has_value(), refused);
        if (error)
            QCOMPARE(error->payload(), QStringLiteral("输出不能位于待压缩目录内"));
    }

    // Occupied names starting with "->" are dangling links.
    void copyInputChoosesAFreeName_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QStringList>("occupied");
        QTest::addColumn<QString>("expected");

        const auto names = [](std::initializer_list<const char*> texts) {
            QStringList result;
            for (const char* text : texts)
                result << QString::fromUtf8(text);
            return result;
        };
        QTest::newRow("free") << QStringLiteral("report.pdf") << false << names({})
                              << QStringLiteral("report.pdf");
        QTest::newRow("taken twice")
            << QStringLiteral("report.pdf") << false << names({"report.pdf", "report (2).pdf"})
            << QStringLiteral("report (3).pdf");
        QTest::newRow("two extensions")
            << QStringLiteral("archive.tar.gz") << false << names({"archive.tar.gz"})
            << QStringLiteral("archive.tar (2).gz");
        QTest::newRow("folder with a dot")
            << QStringLiteral("my.photos") << true << names({"my.photos"})
            << QStringLiteral("my.photos (2)");
        QTest::newRow("no extension") << QStringLiteral("README") << false << names({"README"})
                                      << QStringLiteral("README (2)");
        QTest::newRow("hidden file") << QStringLiteral(".profile") << false << names({".profile"})
                                     << QStringLiteral(".profile (2)");
        QTest::newRow("Chinese name") << QStringLiteral("报告.docx") << false
                                      << names({"报告.docx"}) << QStringLiteral("报告 (2).docx");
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
        const QString from = dir.filePath(QStringLiteral("src/") + source);
        if (folder)
            vondle::test::writeFile(from + QStringLiteral("/inside.txt"), "inside");
        else
            vondle::test::writeFile(from, "source");
        const QString into = dir.filePath(QStringLiteral("into"));
        QVERIFY(dir.mkpath(QStringLiteral("into")));
        for (QString name : occupied) {
            if (name.startsWith(QStringLiteral("->")))
                QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")),
                                    into + QLatin1Char('/') + name.mid(2)));
            else
                vondle::test::writeFile(into + QLatin1Char('/') + name, "occupied");
        }
        const auto occupiedBefore = vondle::test::treeFingerprint(into);

        QCOMPARE(FileCopier::copyInput(from, into, {}), expected);
        const QString copy = into + QLatin1Char('/') + expected;
        if (folder)
            QCOMPARE(vondle::test::treeFingerprint(copy), vondle::test::treeFingerprint(from));
        else
            QCOMPARE(vondle::test::readFile(copy), QByteArray("source"));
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
        QByteArray big(5 * 512 * 1024 + 3, '\0');
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char((i * 7919) >> 5);
        const QList<QPair<QString, mode_t>> files = {
            {QStringLiteral("big.bin"), 0640},
            {QStringLiteral("run.sh"), 0750},
            {QStringLiteral("sub/odd"), 0604},
            {QStringLiteral("sub/.hidden"), 0600},
        };
        qint64 seconds = 1'500'000'000;
        for (const auto& [name, mode] : files) {
            const QString path = tree + QLatin1Char('/') + name;
            vondle::test::writeFile(path, name == QStringLiteral("big.bin") ? big : name.toUtf8());
            QCOMPARE(::chmod(encoded(path).constData(), mode), 0);
            setModified(path, ++seconds, 123456789);
        }
        QVERIFY(dir.mkpath(QStringLiteral("src/tree/sub/empty")));
        const QString into = dir.filePath(QStringLiteral("into"));
        QVERIFY(dir.mkpath(QStringLiteral("into")));

        QCOMPARE(FileCopier::copyInput(tree, into, {}), QStringLiteral("tree"));
        QCOMPARE(FileCopier::copyInput(tree + QStringLiteral("/run.sh"), into, {}),
                 QStringLiteral("run.sh"));

        QCOMPARE(vondle::test::treeFingerprint(into + QStringLiteral("/tree")),
                 vondle::test::treeFingerprint(tree));
        QCOMPARE(vondle::test::readFile(into + QStringLiteral("/run.sh")), QByteArray("run.sh"));
        const auto sameModeAndTime = [](const QString& original, const QString& copy) {
            const struct stat from = statusOf(original);
            const struct stat to = statusOf(copy);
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
        QVERIFY(QFile::link(tree + QStringLiteral("/a.txt"), tree + QStringLiteral("/z-link")));
        QVERIFY(dir.mkpath(QStringLiteral("into")));

        const auto error = thrownBy<EngineError>(
            [&] { FileCopier::copyInput(tree, dir.filePath(QStringLiteral("into")), {}); });
        QVERIFY(error);
        QCOMPARE(error->payload(), QStringLiteral("不支持符号链接"));
        QCOMPARE(vondle::test::folderNames(dir.filePath(QStringLiteral("into"))), QStringList());
    }

    // Every walk and copy polls for cancellation, the job's own first.
    void walksStopWhenCancelled_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("jobStopped");

        for (const char* operation :
             {"sourceBytes", "snapshotSources", "validateSourceTree", "copyInput", "copyFile"}) {
            QTest::addRow("%s, job stopped", operation) << QString::fromLatin1(operation) << true;
            QTest::addRow("%s, engine cancelled", operation)
                << QString::fromLatin1(operation) << false;
        }
    }
    void walksStopWhenCancelled() {
        QFETCH(QString, operation);
        QFETCH(bool, jobStopped);

        QTemporaryDir base;
        const QDir dir(base.path());
        const QString tree = dir.filePath(QStringLiteral("tree"));
        vondle::test::writeFile(tree + QStringLiteral("/a.txt"), "a");
        QVERIFY(dir.mkpath(QStringLiteral("into")));
        const QString into = dir.filePath(QStringLiteral("into"));

        const auto state = std::make_shared<EngineState>();
        std::stop_source job;
        // With both set, the job's own cancellation must win.
        state->cancelled = true;
        if (jobStopped)
            job.request_stop();
        const CancellationPoll poll(state, job.get_token());

        const auto work = [&] {
            if (operation == QStringLiteral("sourceBytes"))
                SourceChecks::sourceBytes({tree}, poll);
            else if (operation == QStringLiteral("snapshotSources"))
                SourceChecks::snapshotSources({tree}, poll);
            else if (operation == QStringLiteral("validateSourceTree"))
                SourceChecks::validateSourceTree(tree, poll);
            else if (operation == QStringLiteral("copyInput"))
                FileCopier::copyInput(tree, into, poll);
            else
                FileCopier::copyFile(tree + QStringLiteral("/a.txt"),
                                     into + QStringLiteral("/a.txt"), poll);
        };
        bool jobCancelled = false;
        const auto error =
            thrownBy<EngineError>([&] { jobCancelled = thrownBy<JobCancelled>(work).has_value(); });
        QCOMPARE(jobCancelled, jobStopped);
        QCOMPARE(error.has_value(), !jobStopped);
        if (error)
            QCOMPARE(error->kind(), EngineError::Kind::Cancelled);
    }

    void requiredSpace_data() {
        QTest::addColumn<qint64>("declared");
        QTest::addColumn<qint64>("multiplier");
        QTest::addColumn<qint64>("expected");

        const qint64 largest = std::numeric_limits<qint64>::max();
        QTest::newRow("nothing") << qint64(0) << qint64(1) << qint64(0);
        QTest::newRow("negative") << qint64(-5) << qint64(2) << qint64(0);
        QTest::newRow("one byte") << qint64(1) << qint64(1) << reserve + 1;
        QTest::newRow("multiplier 0 counts as 1") << qint64(1) << qint64(0) << reserve + 1;
        QTest::newRow("negative multiplier counts as 1") << qint64(1) << qint64(-3) << reserve + 1;
        QTest::newRow("multiplier 2") << qint64(1000) << qint64(2) << reserve + 2000;
        QTest::newRow("2^62 × 2 saturates") << (qint64(1) << 62) << qint64(2) << largest;
        QTest::newRow("the reserve saturates") << largest - 5 << qint64(1) << largest;
        QTest::newRow("2^62 fits") << (qint64(1) << 62) << qint64(1) << (qint64(1) << 62) + reserve;
    }
    void requiredSpace() {
        QFETCH(qint64, declared);
        QFETCH(qint64, multiplier);
        QFETCH(qint64, expected);

        QCOMPARE(DiskSpace::requiredSpace(declared, multiplier), expected);
    }

    void checkCapacity_data() {
        QTest::addColumn<qint64>("available");
        QTest::addColumn<qint64>("needed");
        QTest::addColumn<QString>("message"); // empty: enough room

        QTest::newRow("unknown, nothing needed") << unknown << qint64(0) << QString();
        QTest::newRow("unknown, one byte needed")
            << unknown << qint64(1) << QStringLiteral("磁盘空间不足：至少需要 1 字节 可用空间");
        QTest::newRow("exactly enough") << qint64(100) << qint64(100) << QString();
        QTest::newRow("one byte short")
            << qint64(99) << qint64(100)
            << QStringLiteral("磁盘空间不足：至少需要 100 字节 可用空间");
    }
    void checkCapacity() {
        QFETCH(qint64, available);
        QFETCH(qint64, needed);
        QFETCH(QString, message);

        const auto error = thrownBy<EngineError>([&] {
            DiskSpace::checkCapacity(available == unknown ? std::nullopt : std::optional(available),
                                     needed);
        });
        QCOMPARE(error ? error->payload() : QString(), message);
        if (error)
            QCOMPARE(error->kind(), EngineError::Kind::InvalidInput);
    }

    void capacityOfARealVolume() {
        QTemporaryDir base;
        const QString volume = base.path();
        if (::mount("tmpfs", encoded(volume).constData(), "tmpfs", 0, "size=16m") != 0)
            QSKIP("mounting a tmpfs needs root");
        struct Unmount {
            QByteArray path;
            ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
        } unmount{encoded(volume)};

        QCOMPARE(DiskSpace::availableCapacity(volume), reserve);
        DiskSpace::ensureCapacity(volume, reserve);
        const auto error = thrownBy<EngineError>(
            [&] { DiskSpace::ensureCapacity(volume, DiskSpace::requiredSpace(1)); });
        QVERIFY(error);
        QCOMPARE(error->kind(), EngineError::Kind::InvalidInput);
        QCOMPARE(error->payload(), QStringLiteral("磁盘空间不足：至少需要 16.8 MB 可用空间"));

        vondle::test::writeFile(volume + QStringLiteral("/filler"), QByteArray(1 << 20, 'x'));
        QVERIFY(thrownBy<EngineError>([&] { DiskSpace::ensureCapacity(volume, reserve); }));
        QVERIFY(thrownBy<FileError>(
            [&] { DiskSpace::ensureCapacity(volume + QStringLiteral("/missing/x"), 0); }));
    }

    void stageFolderName() {
        QTemporaryDir base;
        const StageFolder first = StageFolder::make(base.path());
        const StageFolder second = StageFolder::make(base.path());

        const QString name = first.path().mid(base.path().size() + 1);
        QCOMPARE(first.path(), base.path() + QLatin1Char('/') + name);
        static const QRegularExpression format(QStringLiteral(
            "^\\.varnholt-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        QVERIFY2(format.match(name).hasMatch(), qPrintable(name));
        QVERIFY(QFileInfo(first.path()).isDir());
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
            lockPath = stage.filePath(QStringLiteral(".owner"));
            const int probe = ::open(encoded(lockPath).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(probe >= 0);
            QCOMPARE(::flock(probe, LOCK_EX | LOCK_NB), -1);
            QCOMPARE(errno, EWOULDBLOCK);
            ::close(probe);

            int holders = 0;
            const QDir fds(QStringLiteral("/proc/self/fd"));
            for (const QString& fd :
                 fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
                if (QFile::symLinkTarget(fds.filePath(fd)) != lockPath)
                    continue;
                ++holders;
                const QByteArray info =
                    vondle::test::readFile(QStringLiteral("/proc/self/fdinfo/") + fd);
                const QByteArray flags = info.mid(info.indexOf("flags:") + 6).trimmed();
                QVERIFY2(flags.left(flags.indexOf('\n')).toUInt(nullptr, 8) & O_CLOEXEC,
                         info.constData());
            }
            QCOMPARE(holders, 1);
        }
        QVERIFY(!QFileInfo::exists(lockPath));
        QCOMPARE(vondle::test::folderNames(base.path()), QStringList());
    }

    void stageFolderNeedsAnExistingFolder_data() {
        QTest::addColumn<QString>("near");

        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("missing parent") << QStringLiteral("missing/deeper");
        QTest::newRow("a file") << QStringLiteral("file.txt");
    }
    void stageFolderNeedsAnExistingFolder() {
        QFETCH(QString, near);

        QTemporaryDir base;
        vondle::test::writeFile(base.filePath(QStringLiteral("file.txt")), "file");
        const auto error = thrownBy<EngineError>([&] { StageFolder::make(base.filePath(near)); });
        QVERIFY(error);
        QCOMPARE(error->kind(), EngineError::Kind::InvalidInput);
        QCOMPARE(error->payload(), QStringLiteral("输出目录不存在"));
        QCOMPARE(vondle::test::folderNames(base.path()), QStringList{QStringLiteral("file.txt")});
    }

    // What an archive may leave in a stage: read-only and unreadable folders, read-only files and
    // links to folders outside, which must survive.
    void stageFolderIsRemovedCompletely() {
        QTemporaryDir base;
        const QDir dir(base.path());
        vondle::test::writeFile(dir.filePath(QStringLiteral("outside/keep.txt")), "keep");
        QString stagePath;
        bool permissionsEnforced = false;
        const bool ran = vondle::test::runWithFilePermissionsEnforced([&] {
            std::optional<StageFolder> stage(StageFolder::make(base.path()));
            stagePath = stage->path();
            const QString readOnly = stage->filePath(QStringLiteral("read-only"));
            const QString locked = stage->filePath(QStringLiteral("locked"));
            vondle::test::writeFile(readOnly + QStringLiteral("/inner/file.txt"), "x");
            vondle::test::writeFile(readOnly + QStringLiteral("/file.txt"), "x");
            vondle::test::writeFile(locked + QStringLiteral("/deeper/file.txt"), "x");
            QFile::link(dir.filePath(QStringLiteral("outside")),
                        stage->filePath(QStringLiteral("link")));
            for (const QString& path : QStringList{readOnly + QStringLiteral("/inner/file.txt"),
                                                   readOnly + QStringLiteral("/inner"), readOnly,
                                                   locked + QStringLiteral("/deeper")})
                ::chmod(encoded(path).constData(), 0555);
            ::chmod(encoded(locked).constData(), 0);
            permissionsEnforced =
                ::unlink(encoded(readOnly + QStringLiteral("/file.txt")).constData()) != 0 &&
                errno == EACCES;
            stage.reset();
        });
        if (!ran)
            QSKIP("cannot drop the capabilities that bypass file permissions");
        QVERIFY(permissionsEnforced);
        QVERIFY(!stagePath.isEmpty());
        QVERIFY(!QFileInfo::exists(stagePath));
        QCOMPARE(vondle::test::readFile(dir.filePath(QStringLiteral("outside/keep.txt"))),
                 QByteArray("keep"));
        QCOMPARE(vondle::test::folderNames(base.path()), QStringList{QStringLiteral("outside")});
    }
};

QTEST_GUILESS_MAIN(TestSourceChecks)
#include "tst_sourcechecks.moc"
