/*
 * Tests, on real trees built in temporary folders, the checks a compression makes on its inputs
 * through SourceChecks and FileCopier. makeItem builds each kind of item, from plain files to
 * links, hard links, FIFOs and sockets. The refusal rows expect the same message whether the item
 * is the input itself or lies deep inside it. Snapshots are taken before and after a change and
 * compared, byte totals and surveys are measured, and destinations are tested against inputs
 * through links and '..'. Every walk and copy is also run under a cancellation poll, and refusals
 * are caught with thrownBy and compared by kind and payload.
 */
#include "common/TestSupport.h"
#include "engine/EngineError.h"
#include "engine/files/PathTools.h"
#include "engine/pack/FileCopier.h"
#include "engine/pack/SourceChecks.h"
#include "engine/runner/EngineState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vondle;
using namespace vondle::test;

namespace {

// Makes one item of the given kind at `path`; `elsewhere` is a folder outside the tree under
// test, for link targets and second hard links.
void makeItem(const QString& kind, const QString& path, const QString& elsewhere) {
    // The parent is made first, so a nested item can be created under deep/ before anything else
    // is there.
    QDir().mkpath(PathTools::parentPath(path));
    if (kind == QStringLiteral("file")) {
        vondle::test::writeFile(path, "plain");
    } else if (kind == QStringLiteral("folder")) {
        // The folder gets an inner folder so that it is not empty.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inner")));
    } else if (kind == QStringLiteral("link to a file")) {
        vondle::test::writeFile(elsewhere + QStringLiteral("/target.txt"), "target");
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/target.txt"), path));
    } else if (kind == QStringLiteral("link to a folder")) {
        QVERIFY(QFile::link(elsewhere, path));
    } else if (kind == QStringLiteral("dangling link")) {
        // The target name in elsewhere is never created, so the link dangles.
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/gone"), path));
    } else if (kind == QStringLiteral("hard-linked file")) {
        vondle::test::writeFile(path, "twice");
        // The second name is in elsewhere, so the tree holds only one of the file's two names.
        QCOMPARE(::link(encoded(path).constData(),
                        encoded(elsewhere + QStringLiteral("/second-name")).constData()),
                 0);
    } else if (kind == QStringLiteral("fifo")) {
        QCOMPARE(::mkfifo(encoded(path).constData(), 0600), 0);
    } else if (kind == QStringLiteral("socket")) {
        // Binding a Unix socket to a path leaves a socket item at that path; closing the
        // descriptor afterwards does not remove it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = encoded(path);
        // The path must fit with room for a terminating zero, which the zero-initialised address
        // already holds.
        QVERIFY(fd >= 0 && std::size_t(name.size()) < sizeof address.sun_path);
        std::copy(name.begin(), name.end(), address.sun_path);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    } else {
        QFAIL("unknown kind");
    }
}

} // namespace

// What a compression checks of its sources before and after packing: links and special items
// refused, snapshots that tell a change, the bytes the sources hold, where the output may go.
class TestSourceChecks final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each kind is tried as an input of its own and deep inside a folder that is the input.
    void refusesLinksAndSpecialItems_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("nested");
        QTest::addColumn<QString>("message"); // empty: accepted

        // Pipes and sockets share one refusal message.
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
        // Each kind gives two rows, and the nested one is tagged ', nested'.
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
        // The nested item has a dot name two levels down and sits beside a plain file, so depth
        // and hidden names are both covered.
        const QString item = nested ? tree + QStringLiteral("/deep/.item") : tree;
        makeItem(kind, item, elsewhere);
        if (nested)
            vondle::test::writeFile(tree + QStringLiteral("/deep/plain.txt"), "fine");

        // The same item is checked two ways: by a walk of the whole input and by rejectLink on the
        // item alone. Both must give the row's message, or neither may throw.
        const auto validated =
            thrownBy<EngineError>([&] { SourceChecks::validateSourceTree(tree, {}); });
        const auto linkChecked = thrownBy<EngineError>([&] { SourceChecks::rejectLink(item); });
        // When nothing is thrown the left side is an empty string, which matches the accepted
        // rows.
        QCOMPARE(validated ? validated->payload() : QString(), message);
        QCOMPARE(linkChecked ? linkChecked->payload() : QString(), message);
        if (validated)
            QCOMPARE(validated->kind(), EngineError::Kind::InvalidInput);
    }

    void snapshot_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("outcome"); // same, differs or refused

        // The change column is matched by snapshot() below; refused rows expect the second
        // snapshot to throw instead of returning.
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
        // A fixed time, in seconds and a sub-second part, lets the replace row give its copy
        // exactly the same time. Then only the file's identity differs.
        setModified(nested, 1'600'000'000, 100);
        const QStringList inputs = {folder, single};

        const SourceSnapshot before = SourceChecks::snapshotSources(inputs, {});
        // paths() lists the folder, everything under it and the single file, but not the temporary
        // folder around them.
        QStringList keys = before.paths();
        QStringList expectedKeys = {folder,
                                    dir.filePath(QStringLiteral("src/a.txt")),
                                    dir.filePath(QStringLiteral("src/sub")),
                                    nested,
                                    dir.filePath(QStringLiteral("src/other")),
                                    dir.filePath(QStringLiteral("src/other/c.txt")),
                                    single};
        // Both lists are sorted because the walk is shared among threads and the order is not
        // fixed.
        keys.sort();
        expectedKeys.sort();
        QCOMPARE(keys, expectedKeys);

        if (change == QStringLiteral("touch")) {
            setModified(nested, 1'600'000'001, 100);
        } else if (change == QStringLiteral("touch nanoseconds")) {
            // Only the sub-second part moves, from 100 to 200, so a comparison of whole seconds
            // alone would see no change.
            setModified(nested, 1'600'000'000, 200);
        } else if (change == QStringLiteral("replace")) {
            // The copy has the same bytes and time and takes the same name through rename, yet the
            // snapshot must still tell it apart.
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

        // A vanished input makes the second snapshot throw, but a vanished item inside a folder
        // only makes the snapshots differ.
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
        // Only the inode and the size are set, so the two signatures differ by inode alone.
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
        // Appending an empty snapshot adds nothing.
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
        // paths() keeps the order in which entries were added, b before a here; only equality
        // ignores order.
        QCOMPARE(joined.paths(), (QStringList{QStringLiteral("/t/b"), QStringLiteral("/t/a")}));
        // The same paths with their signatures exchanged, a changed path and an empty snapshot all
        // compare unequal.
        QVERIFY(!(walked == swapped));
        QVERIFY(!(walked == renamed));
        QVERIFY(!(walked == SourceSnapshot()));
    }

    void sourceBytes_data() {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<qint64>("expected");

        // Only file bytes count. single.txt has 10, src holds 'alpha' and 'beta' for 5 + 4 = 9,
        // and folders add nothing, so both inputs together give 19.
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
        // Rows name inputs relative to the temporary folder.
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
        // other/a.txt gives 3 of the 8 bytes, so the other 5 must come from under the folder named
        // in GBK.
        QCOMPARE(survey.totalBytes, qint64(8));
        // A name in another encoding does not make an item special.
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
        // Paths must be compared after '..' and links are resolved, so a destination reached
        // through either one is still refused.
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
        // a/b is a prefix of a/bc as text but not as a path, so this destination is allowed.
        QTest::newRow("sibling with a longer name")
            << QStringLiteral("a/b/out.zip") << list({"a/bc"}) << false;
        QTest::newRow("beside an input with a shorter name")
            << QStringLiteral("a/bc/out.zip") << list({"a/b"}) << false;
        // An input that is a file has no inside, even when the destination is that very file.
        QTest::newRow("input is the file itself")
            << QStringLiteral("a/b/out.zip") << list({"a/b/out.zip"}) << false;
        QTest::newRow("beside the input") << QStringLiteral("a/out.zip") << list({"a/b"}) << false;
        // An input that does not exist refuses nothing.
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
        // to-b and alias are links to absolute paths in the test folder.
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

    // Every walk and copy polls for cancellation, the job's own first.
    void walksStopWhenCancelled_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("jobStopped");

        for (const char* operation :
             {"sourceBytes", "snapshotSources", "validateSourceTree", "copyInput", "copyFile"}) {
            // Each operation is run once with the job stopped and once with only the engine
            // cancelled.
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
        // The poll is built from both the engine state and the job's stop token.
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
        // An EngineError of kind Cancelled comes out only when the job itself was not stopped.
        QCOMPARE(error.has_value(), !jobStopped);
        if (error)
            QCOMPARE(error->kind(), EngineError::Kind::Cancelled);
    }
};

QTEST_GUILESS_MAIN(TestSourceChecks)
#include "tst_sourcechecks.moc"
