/*
 * Tests the history store, HistoryWriter and the history part of AppModel: the compact JSON
 * format, reading back earlier and hand-written files, rejecting malformed ones, the 30-entry
 * limit, clear, restore and merge, the reasons given when saving fails, and saves that stay whole.
 * HistoryStore::save returns no value on success and an error text on failure, so every successful
 * save is checked with a negation. Each test starts from an emptied temporary directory, and the
 * history file sits one folder below it so that tests can block that folder. The executable also
 * runs itself as a child process that saves without end, which lets a test kill a save halfway.
 */
#include "common/TestSupport.h"
#include "model/AppModel.h"
#include "model/HistoryStore.h"
#include "model/HistoryWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <optional>

using namespace vondle;

namespace {

// Odd n gives a compress entry and even n an extract entry; the byte counts scale with n, so n = 3
// gives inputBytes 3000 and outputBytes 30. The non-ASCII output path checks percent-encoding.
JobResult makeResult(int n, qint64 msSinceEpoch) {
    JobResult result;
    result.id = QUuid::createUuid();
    result.name = QStringLiteral("归档 %1.zip").arg(n);
    result.kind = n % 2 ? JobKind::Compress : JobKind::Extract;
    result.date = QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC);
    result.outputURL = QStringLiteral("/home/用户/Desktop/归档 %1.zip").arg(n);
    result.inputBytes = 1000 * n;
    result.outputBytes = 10 * n;
    return result;
}

// The newest date of the list the child process saves; it differs from the default newest in
// makeResults, so the parent can tell the child's list from its own by dates alone.
constexpr qint64 childNewest = 1'770'000'000'000;

// Builds entries newest first, one minute apart: count 3 gives dates newest, newest − 60'000 and
// newest − 120'000 for entries numbered 1, 2 and 3.
QList<JobResult> makeResults(int count, qint64 newest = 1'760'000'000'000) {
    QList<JobResult> results;
    for (int i = 0; i < count; ++i)
        results << makeResult(i + 1, newest - i * 60'000);
    return results;
}

// What tells the lists of this file apart: their dates, newest first.
QList<qint64> datesOf(const std::optional<QList<JobResult>>& results) {
    // A failed load gives no list, and value_or turns it into no dates, which never equals the 30
    // dates of a whole list.
    QList<qint64> dates;
    for (const JobResult& result : results.value_or(QList<JobResult>()))
        dates << result.date.toMSecsSinceEpoch();
    return dates;
}

// One element with all seven keys valid and the date spliced in raw, so each malformed row can
// spoil a single piece, as in elementJson("null").
QByteArray elementJson(const char* dateJson) {
    return QByteArray("{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"name\":\"a.zip\","
                      "\"operation\":\"压缩\",") +
           "\"date\":" + dateJson +
           ",\"outputURL\":\"file:///tmp/a.zip\",\"inputBytes\":10,\"outputBytes\":5}";
}

} // namespace

// Each test works inside m_dir, which init empties first.
class TestHistory final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes into `path` until its volume has no byte left.
    static void fillUp(const QString& path) {
        // Writing stops at the first short write or failed flush, which is when the volume is
        // full. A failed open ends only this helper, so the caller checks QTest::currentTestFailed
        // afterwards.
        QFile filler(path);
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

    // The folder above the file is not created by init, so a save has to create it; the obstacle
    // tests depend on this.
    QString historyPath() const { return m_dir.filePath(QStringLiteral("Varnholt/history.json")); }

    // Only a non-empty list is written first. An empty one leaves any existing file in place for
    // the model to load. A save that fails returns its error text, which ends the run.
    std::unique_ptr<AppModel> modelWith(const QList<JobResult>& results) {
        if (!results.isEmpty() && HistoryStore::save(historyPath(), results))
            qFatal("cannot write the history fixture");
        return std::make_unique<AppModel>(test::bundled7zz(), historyPath());
    }

private Q_SLOTS:
    // Removing and recreating the directory drops every file, folder and obstacle left by the
    // previous test.
    void init() {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    // Checks that the file is a single line, that the id is uppercase without braces, that the
    // date is a number of seconds (1.5 here), that the output path becomes a percent-encoded file
    // URL, and that an empty list encodes as "[]".
    void theFileFormatIsCompactWithSevenKeys() {
        JobResult result = makeResult(1, 978'307'200'000 + 1500); // 1.5 s after the 2001 epoch
        QVERIFY(!HistoryStore::save(historyPath(), {result}));
        const QByteArray text = test::readFile(historyPath());
        QVERIFY(!text.contains('\n'));
        const QJsonObject object = QJsonDocument::fromJson(text).array().first().toObject();
        QCOMPARE(object.keys().size(), 7);
        QCOMPARE(object.value(QStringLiteral("id")).toString(),
                 result.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(object.value(QStringLiteral("date")).toDouble(), 1.5);
        QCOMPARE(object.value(QStringLiteral("outputURL")).toString(),
                 QStringLiteral("file:///home/%E7%94%A8%E6%88%B7/Desktop/"
                                "%E5%BD%92%E6%A1%A3%201.zip"));
        QCOMPARE(HistoryStore::encode({}), QByteArray("[]"));
    }

    // The round trip keeps every field, including the random ids and the dates to the millisecond.
    void writtenFilesReadBackEqual() {
        const QList<JobResult> results = makeResults(5);
        QVERIFY(!HistoryStore::save(historyPath(), results));
        QCOMPARE(HistoryStore::load(historyPath()), std::optional(results));
    }

    // A file as earlier versions wrote it reads back to the same kinds and is written again byte
    // for byte.
    void anEarlierFileRoundTripsUnchanged() {
        // The keys are in alphabetical order and one date has a fraction (.125), so the
        // byte-for-byte comparison further down shows that the encoder sorts keys and writes
        // numbers in the same form.
        const QByteArray earlier =
            "[{\"date\":787654321.125,\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\","
            "\"inputBytes\":4096,\"name\":\"归档 (2).zip\",\"operation\":\"压缩\","
            "\"outputBytes\":1024,\"outputURL\":\"file:///home/me/%E5%BD%92%E6%A1%A3%20(2).zip\"},"
            "{\"date\":787650000,\"id\":\"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9\","
            "\"inputBytes\":1024,\"name\":\"照片.7z\",\"operation\":\"解压\","
            "\"outputBytes\":8192,\"outputURL\":\"file:///home/me/%E7%85%A7%E7%89%87\"}]";
        test::writeFile(historyPath(), earlier);
        const auto loaded = HistoryStore::load(historyPath());
        QVERIFY(loaded);
        QCOMPARE(loaded->size(), 2);
        QCOMPARE(loaded->at(0).kind, JobKind::Compress);
        QCOMPARE(loaded->at(1).kind, JobKind::Extract);
        // Loading turns the file URL into a plain path and decodes its percent escapes.
        QCOMPARE(loaded->at(1).outputURL, QStringLiteral("/home/me/照片"));
        QVERIFY(!HistoryStore::save(historyPath(), *loaded));
        QCOMPARE(test::readFile(historyPath()), earlier);
    }

    void aHandWrittenFileWithOtherOrderEscapesAndExtraKeysLoads() {
        test::writeFile(
            historyPath(),
            " [ { \"outputBytes\" : 5, \"extra\": [1,2],\n"
            "            \"outputURL\":\"file:\\/\\/\\/tmp\\/%E5%BD%92%E6%A1%A3.zip\", "
            "\"inputBytes\":10,\n"
            "            \"operation\":\"\\u89e3\\u538b\", \"name\":\"\\u5f52\\u6863.zip\",\n"
            "            \"id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\", \"date\": 0.25 } ] ");
        const auto loaded = HistoryStore::load(historyPath());
        QVERIFY(loaded);
        QCOMPARE(loaded->size(), 1);
        const JobResult& result = loaded->first();
        QCOMPARE(result.kind, JobKind::Extract);
        QCOMPARE(result.name, QStringLiteral("归档.zip"));
        QCOMPARE(result.outputURL, QStringLiteral("/tmp/归档.zip"));
        QCOMPARE(result.id,
                 QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")));
        QCOMPARE(result.date.toMSecsSinceEpoch(), 978'307'200'250);
    }

    // Each row breaks a single rule, and any broken element rejects the whole file, as the row
    // with one good and one bad element shows.
    void malformedFilesLoadAsEmpty_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("not json") << QByteArray("garbage");
        QTest::newRow("object at top") << QByteArray("{}");
        QTest::newRow("date as a string") << "[" + elementJson("\"2024-01-01\"") + "]";
        QTest::newRow("one good, one bad")
            << "[" + elementJson("1.0") + "," + elementJson("null") + "]";
        // The element lacks outputBytes, so it has six keys.
        QTest::newRow("missing key") << QByteArray(
            "[{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"name\":\"a\",\"operation\":"
            "\"压缩\",\"date\":1,\"outputURL\":\"file:///a\",\"inputBytes\":1}]");
        QTest::newRow("uuid in braces") << elementJson("1")
                                               .replace("\"6F9619FF", "\"{6F9619FF")
                                               .replace("C964FF\"", "C964FF}\"")
                                               .prepend('[')
                                               .append(']');
        QTest::newRow("not a file url")
            << elementJson("1").replace("file:///tmp/a.zip", "not a url").prepend('[').append(']');
        // A file URL of a relative path: the output would be looked for wherever the program
        // runs.
        QTest::newRow("relative file url") << elementJson("1")
                                                  .replace("file:///tmp/a.zip", "file:tmp/a.zip")
                                                  .prepend('[')
                                                  .append(']');
        // After "file:" the path begins with a colon.
        QTest::newRow("file url of a resource path")
            << elementJson("1")
                   .replace("file:///tmp/a.zip", "file::///tmp/a.zip")
                   .prepend('[')
                   .append(']');
        // Its path "//server/a" would be written back as a URL with a host.
        QTest::newRow("file url of a path with two leading slashes")
            << elementJson("1")
                   .replace("file:///tmp/a.zip", "file:////server/a.zip")
                   .prepend('[')
                   .append(']');
        // The URL carries the host "server" instead of an empty authority.
        QTest::newRow("file url with a host")
            << elementJson("1")
                   .replace("file:///tmp/a.zip", "file://server/tmp/a.zip")
                   .prepend('[')
                   .append(']');
        // The authority is present but holds only a colon.
        QTest::newRow("file url with an empty authority")
            << elementJson("1")
                   .replace("file:///tmp/a.zip", "file://:///tmp/a.zip")
                   .prepend('[')
                   .append(']');
        QTest::newRow("unknown operation word")
            << elementJson("1").replace("压缩", "打包").prepend('[').append(']');
        QTest::newRow("operation as a number")
            << elementJson("1").replace("\"压缩\"", "1").prepend('[').append(']');
        // Byte counts must be whole numbers.
        QTest::newRow("fractional byte count")
            << elementJson("1")
                   .replace("\"inputBytes\":10", "\"inputBytes\":1.5")
                   .prepend('[')
                   .append(']');
    }
    // A rejected file loads as no list, and a model built on it starts with an empty history.
    void malformedFilesLoadAsEmpty() {
        QFETCH(QByteArray, contents);
        test::writeFile(historyPath(), contents);
        QVERIFY(!HistoryStore::load(historyPath()));
        AppModel model(test::bundled7zz(), historyPath());
        QVERIFY(model.history().results().isEmpty());
    }

    // The model keeps the first 30 entries as the file orders them. Swapping the first two puts
    // them out of date order, so any re-sorting would fail the comparison.
    void fortyEntriesLoadTheFirstThirtyInFileOrder() {
        QList<JobResult> results = makeResults(40);
        std::swap(results[0], results[1]); // file order, not date order
        QVERIFY(!HistoryStore::save(historyPath(), results));
        const auto model = modelWith({});
        QCOMPARE(model->history().results(), results.mid(0, 30));
    }

    // clear empties the list, keeps a copy for restore and writes "[]". restore puts the copy back
    // and saves it. permanentlyClear drops the copy, so a later restore brings back nothing.
    void clearRestoreAndPermanentClear() {
        const QList<JobResult> five = makeResults(5);
        const auto model = modelWith(five);
        model->history().clear();
        QVERIFY(model->history().results().isEmpty());
        QCOMPARE(model->history().cleared(), five);
        QCOMPARE(test::readFile(historyPath()), QByteArray("[]"));
        QCOMPARE(model->statusLine().text(), QStringLiteral("已清除历史记录 · 输出文件已保留"));

        model->history().restore();
        QCOMPARE(model->history().results(), five);
        QVERIFY(model->history().cleared().isEmpty());
        QCOMPARE(model->statusLine().text(), QStringLiteral("历史记录已恢复"));
        QCOMPARE(HistoryStore::load(historyPath()), std::optional(five));

        model->history().clear();
        model->history().permanentlyClear();
        QCOMPARE(model->statusLine().text(),
                 QStringLiteral("历史记录已永久清除 · 无法恢复，输出文件已保留"));
        QVERIFY(model->history().cleared().isEmpty());
        model->history().restore();
        QVERIFY(model->history().results().isEmpty());
        QCOMPARE(test::readFile(historyPath()), QByteArray("[]"));
    }

    // The merge orders by date, newest first, and keeps entries present on both sides only once
    // (old[0] here).
    void restoreMergesByDateWithoutDuplicates() {
        const QList<JobResult> old = makeResults(5, 1'700'000'000'000);
        const JobResult newer = makeResult(10, 1'800'000'000'000);
        // Same date as an old entry: the current one stays in front of the restored one.
        const JobResult tie = makeResult(11, old[2].date.toMSecsSinceEpoch());
        const QList<JobResult> merged = HistoryStore::mergeRestored({newer, tie, old[0]}, old);
        // newer is the newest. old[0] and old[1] are newer than old[2]. tie has old[2]'s date, and
        // the current entry goes before the restored one, which gives this order.
        const QList<JobResult> expected = {newer, old[0], old[1], tie, old[2], old[3], old[4]};
        QCOMPARE(merged, expected);

        const QList<JobResult> many = makeResults(40);
        // Twenty current entries and twenty older restored ones merge to the newest 30.
        QCOMPARE(HistoryStore::mergeRestored(many.mid(0, 20), many.mid(20)), many.mid(0, 30));
    }

    // Once the folder cannot be created, clear fails: the entries stay, no copy is kept, and the
    // error has the clear prefix followed by a non-empty reason.
    void aHistoryFolderThatCannotBeCreatedKeepsTheEntries() {
        const QList<JobResult> five = makeResults(5);
        const auto model = modelWith(five);
        QDir(m_dir.filePath(QStringLiteral("Varnholt"))).removeRecursively();
        // A file where the folder should be makes the folder impossible to create.
        test::writeFile(m_dir.filePath(QStringLiteral("Varnholt")), "in the way");
        model->history().clear();
        QCOMPARE(model->history().results(), five);
        QVERIFY(model->history().cleared().isEmpty());
        QVERIFY(model->statusLine().errorMessage());
        QVERIFY(
            model->statusLine().errorMessage()->startsWith(QStringLiteral("无法清除任务记录：")));
        QVERIFY(model->statusLine().errorMessage()->size() >
                QStringLiteral("无法清除任务记录：").size());
    }

    // Each row gives an obstacle, the expected reason text and the path, relative to m_dir, that
    // the message names; the "file at folder" case names the folder and not the file.
    void saveFailuresGiveTheirReasonInChinese_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("concerns");
        QTest::newRow("a folder where the file goes")
            << QStringLiteral("folder at file") << QStringLiteral("这是一个文件夹")
            << QStringLiteral("Varnholt/history.json");
        QTest::newRow("a file where the folder goes")
            << QStringLiteral("file at folder") << QStringLiteral("路径中有一项不是文件夹")
            << QStringLiteral("Varnholt");
        QTest::newRow("read-only folder")
            << QStringLiteral("read-only folder") << QStringLiteral("没有访问权限")
            << QStringLiteral("Varnholt/history.json");
        // Fails only when the written bytes reach the disk, at the commit.
        QTest::newRow("full volume")
            << QStringLiteral("full volume") << QStringLiteral("磁盘空间不足")
            << QStringLiteral("Varnholt/history.json");
    }
    // Builds the obstacle, saves two entries and expects the reason, a full-width colon and the
    // absolute path that is concerned.
    void saveFailuresGiveTheirReasonInChinese() {
        QFETCH(QString, obstacle);
        QFETCH(QString, reason);
        QFETCH(QString, concerns);
        const QString folder = m_dir.filePath(QStringLiteral("Varnholt"));
        std::optional<test::SmallVolume> volume;
        if (obstacle == QStringLiteral("folder at file")) {
            QVERIFY(QDir().mkpath(historyPath()));
        } else if (obstacle == QStringLiteral("full volume")) {
            // A 64 KiB volume mounted on the history folder; the test is skipped when it cannot be
            // mounted.
            volume.emplace(folder, 64 * 1024);
            if (!volume->problem().isEmpty())
                QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: ") + volume->problem()));
            fillUp(folder + QStringLiteral("/filler"));
            // A failed check inside fillUp ends only fillUp, so the test has to stop here.
            if (QTest::currentTestFailed())
                return;
        } else if (obstacle == QStringLiteral("file at folder")) {
            test::writeFile(folder, "in the way");
        } else {
            // The first save creates the folder, which then loses its write permission.
            QVERIFY(!HistoryStore::save(historyPath(), makeResults(1)));
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
        std::optional<QString> failure;
        QVERIFY(test::runWithFilePermissionsEnforced(
            [&] { failure = HistoryStore::save(historyPath(), makeResults(2)); }));
        // Write permission is given back so that the next init can remove the folder.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(failure.value_or(QString()),
                 reason + QStringLiteral("：") + m_dir.filePath(concerns));
    }

    // Replacing the loaded file with a folder makes clear fail and keep the three entries. After
    // the folder is removed, clear succeeds, and a new folder at the same path then makes restore
    // fail while the copy of three stays.
    void clearingAndRestoringShowWhySavingFailed() {
        const auto model = modelWith(makeResults(3));
        QVERIFY(QFile::remove(historyPath()));
        QVERIFY(QDir().mkpath(historyPath()));
        model->history().clear();
        QCOMPARE(model->statusLine().errorMessage().value_or(QString()),
                 QStringLiteral("无法清除任务记录：这是一个文件夹：") + historyPath());
        QCOMPARE(model->history().results().size(), 3);

        QVERIFY(QDir(historyPath()).removeRecursively());
        model->history().clear();
        QVERIFY(model->history().results().isEmpty());
        QVERIFY(QFile::remove(historyPath()));
        QVERIFY(QDir().mkpath(historyPath()));
        model->history().restore();
        QCOMPARE(model->statusLine().errorMessage().value_or(QString()),
                 QStringLiteral("无法恢复任务记录：这是一个文件夹：") + historyPath());
        QVERIFY(model->history().results().isEmpty());
        QCOMPARE(model->history().cleared().size(), 3);
    }

    // However many saves are queued, the file ends up holding the last list requested: the three
    // entries, not the 30 queued before or the one saved at once.
    void theFileEndsWithTheNewestList() {
        const QList<JobResult> many = makeResults(30);
        const QList<JobResult> one = makeResults(1);
        {
            HistoryWriter writer;
            for (int i = 0; i < 20; ++i)
                writer.saveLater(historyPath(), many);
            QVERIFY(!writer.saveNow(historyPath(), one));
            writer.saveLater(historyPath(), many.mid(0, 2));
            writer.saveLater(historyPath(), many.mid(0, 3));
        } // waits for the saves still in flight
        QCOMPARE(HistoryStore::load(historyPath()), std::optional(many.mid(0, 3)));
        {
            // A later save queued before an immediate save of the empty list does not overwrite
            // it, so the file ends as "[]".
            HistoryWriter writer;
            writer.saveLater(historyPath(), many);
            QVERIFY(!writer.saveNow(historyPath(), {}));
        }
        QCOMPARE(test::readFile(historyPath()), QByteArray("[]"));
    }

    void aKilledSaveLeavesAWholeFile() {
        // A child process saves a large history over and over and is killed in the middle of
        // one of its saves; what is on disk afterwards is the last list it saved whole.
        const QList<JobResult> first = makeResults(30);
        // Differs from first only in dates, which is why the check compares dates.
        const QList<JobResult> saved = makeResults(30, childNewest);
        for (int round = 0; round < 20; ++round) {
            QVERIFY(!HistoryStore::save(historyPath(), first));
            QProcess writer;
            writer.start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--save-forever"), historyPath()});
            QVERIFY(writer.waitForStarted());
            // The child reports each save it completed: kill it once it has saved at least
            // once (a varying number of times), while it is busy with the next one.
            const int savesBeforeKill = 1 + round % 4;
            QByteArray reports;
            // Reads until enough "saved\n" reports have come, or until 10 s pass with no output.
            while (reports.count('\n') < savesBeforeKill && writer.waitForReadyRead(10000))
                reports += writer.readAllStandardOutput();
            QVERIFY2(reports.count('\n') >= savesBeforeKill, reports.constData());
            writer.kill();
            writer.waitForFinished();
            // The file has to hold the child's whole list. A torn file would fail to load, give no
            // dates and fail this comparison.
            QCOMPARE(datesOf(HistoryStore::load(historyPath())), datesOf(saved));
        }
    }
};

// Its own main lets the same executable serve as the child. With "--save-forever" and a path, it
// saves the childNewest list without end and prints a report after each successful save, without
// starting Qt's test runner.
int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--save-forever") {
        const QList<JobResult> results = makeResults(30, childNewest);
        for (;;) {
            if (!HistoryStore::save(QString::fromLocal8Bit(argv[2]), results)) {
                std::fputs("saved\n", stdout);
                // The flush sends each report into the pipe at once, so the parent counts saves
                // while they are still happening.
                std::fflush(stdout);
            }
        }
    }
    // Any other arguments run the tests as usual.
    QCoreApplication app(argc, argv);
    TestHistory test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history.moc"
