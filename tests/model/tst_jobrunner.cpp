/*
 * Drives the application model through whole compress, extract, preview and test jobs and checks
 * what each leaves on disk, in the status line and in the history. Fixture helpers supply a
 * temporary folder, test files and archives, a model built around a given compressor program, and
 * a wait for idle. Several tests swap in shell wrappers around the bundled compressor that sleep
 * in the pack or unpack step, so that a name clash, cancel, shutdown or model destruction lands
 * mid-run. Helpers read /proc to find the compressor's process group and to check that none of its
 * members survive a stop. Staging entries are found by their hidden prefix, which shows both that
 * a job has staged and that it cleaned up afterwards.
 */
#include "common/ModelFixture.h"
#include "common/TestSupport.h"
#include "model/AppModel.h"
#include "model/HistoryStore.h"
#include "model/Task.h"
#include "model/UiPoster.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>

using namespace vondle;

namespace {

// "pid (name) state ppid pgrp …" of every process; the name may hold spaces and parentheses, so
// the fields are counted from its last ')'.
struct ProcessStat {
    // Taken from the /proc directory name, not from the stat text.
    qint64 pid = 0;
    // Single-letter process state from the first field after the name; 'Z' marks a zombie that has
    // exited but not yet been reaped.
    char state = '?';
    // Parent process id, the second field after the name.
    qint64 parent = 0;
    // Process group id, the third field after the name.
    qint64 group = 0;
};

// Snapshots every numeric /proc entry. Example: the stat text "42 (a b) S 1 42 …" gives the field
// list "S", "1", "42", so state 'S', parent 1 and group 42.
QList<ProcessStat> processes() {
    QList<ProcessStat> result;
    const QStringList entries =
        QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString& entry : entries) {
        QFile file(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        // A process can exit between the directory listing and the open, so an unreadable entry is
        // skipped rather than treated as an error.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        // The last ')' is used because a name such as "x) S 9" would shift the fields if the first
        // one were used.
        const qsizetype close = stat.lastIndexOf(')');
        // Skipping the ')' and the following space leaves the state as the first field.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        // A missing ')' or a stat text with fewer than three fields after the name is dropped, so
        // fields[0][0] below always has a character to read.
        if (close < 0 || fields.size() < 3 || fields[0].isEmpty())
            continue;
        result << ProcessStat{entry.toLongLong(), fields[0][0], fields[1].toLongLong(),
                              fields[2].toLongLong()};
    }
    return result;
}

// The compressor a job runs is a child of this program and leader of its own process group.
std::optional<qint64> compressorGroup() {
    // Returns the group of the first live direct child of this test process. Zombies are skipped
    // so that an exited compressor is not reported again. When there is no such child it returns
    // nullopt, which lets the QTRY loops below keep polling until one appears.
    for (const ProcessStat& process : processes()) {
        if (process.parent == QCoreApplication::applicationPid() && process.state != 'Z')
            return process.group;
    }
    return std::nullopt;
}

// Looks at the whole group rather than one pid, so a sleep started by the wrapper script keeps the
// group alive just as the compressor itself would.
bool groupAlive(qint64 group) {
    const QList<ProcessStat> all = processes();
    // Zombies do not count, because a killed member lingers as 'Z' until it is reaped.
    return std::any_of(all.begin(), all.end(), [group](const ProcessStat& process) {
        return process.group == group && process.state != 'Z';
    });
}

} // namespace

// The fixture is inherited privately for its helpers (m_model, m_dir, path, file, archive,
// makeModel, waitIdle); Qt Test calls each private slot as a test, with init and cleanup around
// every one.
class TestJobRunner final : public QObject, private test::ModelFixture {
    Q_OBJECT

    // A compressor that waits before unpacking or packing, so that a cancel lands mid-run.
    QString slowCompressor() {
        // The script switches on the compressor's first argument. It sleeps 2 seconds for "a" or
        // "x" and then execs the bundled binary with the same arguments, so everything except the
        // timing stays unchanged.
        return test::writeScript(
            path(QStringLiteral("slow-7zz")),
            QStringLiteral("case \"$1\" in a|x) sleep 2 ;; esac\nexec '%1' \"$@\"")
                .arg(test::bundled7zz()));
    }

    // A compressor that stays in its packing step for half a minute unless it is stopped.
    QString stalledCompressor() {
        // Only "a" sleeps, and for 30 seconds. A shutdown that returns well under that proves the
        // job stopped the script rather than waiting it out.
        return test::writeScript(
            path(QStringLiteral("stalled-7zz")),
            QStringLiteral("case \"$1\" in a) sleep 30 ;; esac\nexec '%1' \"$@\"")
                .arg(test::bundled7zz()));
    }

    // Several megabytes in a folder, so that the job is well inside its staging when stopped.
    QString largeInput() {
        // Eight parts of 1 << 20 bytes each, about 8 MiB in total; the seed i makes every part
        // differ.
        const QString folder = path(QStringLiteral("in/big"));
        for (quint32 i = 0; i < 8; ++i)
            test::writeFile(QStringLiteral("%1/part%2.bin").arg(folder).arg(i),
                            test::randomBytes(1 << 20, i));
        return folder;
    }

    // QDir::Hidden is needed because the staging names begin with a dot, and QDir leaves such
    // entries out otherwise.
    QStringList stagingLeftovers(const QString& folder) const {
        return QDir(folder).entryList({QStringLiteral(".varnholt-*")},
                                      QDir::AllEntries | QDir::Hidden | QDir::System);
    }

private Q_SLOTS:
    // Every test starts from fresh fixture state; tests that call makeModel replace the default
    // model with their own.
    void init() { prepareTest(); }
    void cleanup() { finishTest(); }

    // In the "existing" column a trailing '/' means a folder rather than a file. With a volume
    // size the output is a folder without an extension, so a taken folder "归档/" pushes it to "归档
    // (2)".
    void compressionNamesItsArchive_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<qint64>("volumeMB");
        QTest::addColumn<QString>("published");
        QTest::newRow("blanks trimmed") << QStringLiteral("  周报 \n") << ArchiveFormat::Zip
                                        << QStringList() << qint64(0) << QStringLiteral("周报.zip");
        QTest::newRow("own extension kept")
            << QStringLiteral("归档.ZIP") << ArchiveFormat::Zip << QStringList() << qint64(0)
            << QStringLiteral("归档.zip");
        QTest::newRow("other format appends")
            << QStringLiteral("归档.zip") << ArchiveFormat::SevenZip << QStringList() << qint64(0)
            << QStringLiteral("归档.zip.7z");
        QTest::newRow("taken name numbered") << QStringLiteral("归档") << ArchiveFormat::Zip
                                             << QStringList{QStringLiteral("归档.zip")} << qint64(0)
                                             << QStringLiteral("归档 (2).zip");
        QTest::newRow("volume folder taken")
            << QStringLiteral("归档") << ArchiveFormat::SevenZip
            << QStringList{QStringLiteral("归档/")} << qint64(1) << QStringLiteral("归档 (2)");
    }

    void compressionNamesItsArchive() {
        QFETCH(QString, typed);
        QFETCH(ArchiveFormat, format);
        QFETCH(QStringList, existing);
        QFETCH(qint64, volumeMB);
        QFETCH(QString, published);
        // Exactly 3000 bytes, so the recorded inputBytes can be compared with an exact value.
        const QString source = file(QStringLiteral("in/report.txt"), QByteArray(3000, 'r'));
        for (const QString& name : existing) {
            if (name.endsWith(QLatin1Char('/')))
                QDir().mkpath(path(QStringLiteral("in/") + name));
            else
                file(QStringLiteral("in/") + name, "taken");
        }
        // The false flag adds the file for compression; the extraction tests pass true.
        m_model->addFiles({source}, false);
        m_model->settings().setArchiveName(typed);
        m_model->settings().setFormat(format);
        m_model->settings().setVolumeMB(volumeMB);
        // A password is set only so that the check further down can show it is cleared once the
        // job succeeds.
        m_model->settings().setPassword(QStringLiteral("pw"));
        m_model->start();
        // start() marks the job busy at once, before any waiting.
        QVERIFY(m_model->job().isBusy());
        waitIdle();
        // A clean finish leaves no error message at all, not an empty one.
        QCOMPARE(m_model->statusLine().errorMessage(), std::optional<QString>());
        QCOMPARE(m_model->statusLine().text(), QStringLiteral("压缩完成 · 原文件已保留"));
        // Progress ends at exactly 1.0, not merely near it.
        QCOMPARE(m_model->job().progress(), std::optional(1.0));
        QVERIFY(m_model->settings().password().isEmpty());
        const QString output = path(QStringLiteral("in/") + published);
        QVERIFY2(QFileInfo::exists(output), qPrintable(output));
        QCOMPARE(m_model->history().results().size(), 1);
        const JobResult& result = m_model->history().results().first();
        QCOMPARE(result.kind, JobKind::Compress);
        QCOMPARE(result.outputURL, output);
        QCOMPARE(result.inputBytes, qint64(3000));
        QVERIFY(result.outputBytes > 0);
        // QTRY polls because the history file may be written after the job goes idle; the model's
        // list and the saved file must both hold the single result.
        QTRY_COMPARE(
            HistoryStore::load(m_model->history().location()).value_or(QList<JobResult>()).size(),
            1);
        // Publishing removes every staging entry from the folder beside the source.
        QVERIFY(stagingLeftovers(path(QStringLiteral("in"))).isEmpty());
    }

    // Another job or program takes the chosen name while this job works: the job publishes under
    // the next free name, as a later job would, and records where its result went.
    void nameTakenWhileWorkingIsNumbered() {
        makeModel(slowCompressor());
        const QString source = file(QStringLiteral("in/report.txt"), QByteArray(3000, 'r'));
        m_model->addFiles({source}, false);
        m_model->settings().setArchiveName(QStringLiteral("report"));
        m_model->start();
        // Staged, so the name is chosen; the slow compressor has not packed yet.
        QTRY_VERIFY_WITH_TIMEOUT(!stagingLeftovers(path(QStringLiteral("in"))).isEmpty(), 10000);
        file(QStringLiteral("in/report.zip"), "taken");
        waitIdle();
        QCOMPARE(m_model->statusLine().text(), QStringLiteral("压缩完成 · 原文件已保留"));
        QCOMPARE(m_model->history().results().first().name, QStringLiteral("report (2).zip"));
        QCOMPARE(m_model->history().results().first().outputURL,
                 path(QStringLiteral("in/report (2).zip")));
        // The file that took the name keeps its own contents, so the job never writes over it.
        QCOMPARE(test::readFile(path(QStringLiteral("in/report.zip"))), QByteArray("taken"));

        const QString zip = archive(QStringLiteral("a.zip"));
        m_model->clearFiles();
        m_model->addFiles({zip}, true);
        m_model->start();
        // An extraction stages beside the archive, which here is the root of the test folder.
        QTRY_VERIFY_WITH_TIMEOUT(!stagingLeftovers(m_dir.path()).isEmpty(), 10000);
        QVERIFY(QDir().mkdir(path(QStringLiteral("a 已解压"))));
        waitIdle();
        QCOMPARE(m_model->statusLine().text(),
                 QStringLiteral("解压完成 · 1 个压缩包，原文件已保留"));
        QCOMPARE(m_model->history().results().first().outputURL,
                 path(QStringLiteral("a 已解压 (2)")));
        QVERIFY(QFileInfo(path(QStringLiteral("a 已解压 (2)/inside.txt"))).isFile());
        // The folder created during the run stays empty, because the result went to "(2)" instead.
        QCOMPARE(test::folderNames(path(QStringLiteral("a 已解压"))), QStringList());
        QVERIFY(stagingLeftovers(m_dir.path()).isEmpty());
    }

    void invalidNamesNeverStart_data() {
        QTest::addColumn<QString>("name");
        // Each row holds a name that start() must refuse before any work begins.
        QTest::newRow("slash") << QStringLiteral("a/b");
        QTest::newRow("colon") << QStringLiteral("a:b");
        QTest::newRow("only blanks") << QStringLiteral("   ");
        QTest::newRow("dot dot") << QStringLiteral("..");
    }

    void invalidNamesNeverStart() {
        QFETCH(QString, name);
        m_model->addFiles({file(QStringLiteral("a.txt"), "a")}, false);
        m_model->settings().setArchiveName(name);
        m_model->start();
        // The refusal is synchronous: right after start() the job is not busy and the message is
        // already set.
        QVERIFY(!m_model->job().isBusy());
        QCOMPARE(m_model->statusLine().errorMessage(),
                 std::optional(QStringLiteral("请输入有效的压缩包名称，不要包含 /、: 或换行。")));
    }

    // The compressor cannot take such a password for ZIP: the job is refused before it starts,
    // with a sentence that names the way out; 7z takes the same password.
    void zipPasswordsOutsideAsciiNeverStart_data() {
        // Non-ASCII characters and a tab are refused for ZIP. Printable ASCII, spaces included,
        // passes, and 7z takes the Chinese password that ZIP refuses.
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("refused");
        QTest::newRow("zip chinese") << ArchiveFormat::Zip << QStringLiteral("密码123") << true;
        QTest::newRow("zip accent") << ArchiveFormat::Zip << QStringLiteral("café") << true;
        QTest::newRow("zip tab") << ArchiveFormat::Zip << QStringLiteral("a\tb") << true;
        QTest::newRow("zip symbols")
            << ArchiveFormat::Zip << QStringLiteral("p@ss w0rd!~") << false;
        QTest::newRow("7z chinese")
            << ArchiveFormat::SevenZip << QStringLiteral("密码123") << false;
    }
    void zipPasswordsOutsideAsciiNeverStart() {
        QFETCH(ArchiveFormat, format);
        QFETCH(QString, password);
        QFETCH(bool, refused);
        m_model->addFiles({file(QStringLiteral("in/a.txt"), "a")}, false);
        m_model->settings().setFormat(format);
        m_model->settings().setPassword(password);
        m_model->start();
        if (refused) {
            QVERIFY(!m_model->job().isBusy());
            QCOMPARE(m_model->statusLine().errorMessage(),
                     std::optional(QStringLiteral(
                         "ZIP 密码只能使用英文字母、数字和符号；中文密码请选择 7z 格式。")));
            // The input folder still holds only the source, so a refused job leaves no archive and
            // no staging behind.
            QCOMPARE(test::folderNames(path(QStringLiteral("in"))),
                     QStringList{QStringLiteral("a.txt")});
            QVERIFY(m_model->history().results().isEmpty());
            return;
        }
        // Accepted passwords run to a normal finish with exactly one recorded result.
        waitIdle();
        QCOMPARE(m_model->statusLine().errorMessage(), std::optional<QString>());
        QCOMPARE(m_model->history().results().size(), 1);
    }

    void aStemThatReducesToNothingEndsAtOnce() {
        m_model->addFiles({file(QStringLiteral("a.txt"), "a")}, false);
        // ".zip" is the format's own extension; once it is removed the stem is empty, and the job
        // is refused without starting.
        m_model->settings().setArchiveName(QStringLiteral(".zip"));
        m_model->start();
        QVERIFY(!m_model->job().isBusy());
        QVERIFY(m_model->statusLine().errorMessage());
        // Only the presence of an error is checked here, together with the generic unfinished
        // status line.
        QCOMPARE(m_model->statusLine().text(), QStringLiteral("未完成，请检查提示后重试"));
        QVERIFY(m_model->history().results().isEmpty());
    }

    void cancellingACompressionPublishesNothing() {
        // The slow wrapper holds the packing step, so the cancel arrives while packing is under
        // way.
        makeModel(slowCompressor());
        const QString source = file(QStringLiteral("in/data.bin"), QByteArray(100000, 'd'));
        m_model->addFiles({source}, false);
        m_model->start();
        QTRY_COMPARE(m_model->statusLine().text(), QStringLiteral("正在压缩"));
        m_model->cancel();
        // cancel() switches to the cancelling state and its status text at once, before the job
        // has actually ended.
        QVERIFY(m_model->job().isCancelling());
        QCOMPARE(m_model->statusLine().text(), QStringLiteral("正在取消…"));
        waitIdle();
        QCOMPARE(m_model->statusLine().text(), QStringLiteral("已取消 · 原文件未改动"));
        QCOMPARE(m_model->statusLine().errorMessage(), std::optional<QString>());
        // Only the source remains: no partial archive and no staging.
        QCOMPARE(test::folderNames(path(QStringLiteral("in"))),
                 QStringList{QStringLiteral("data.bin")});
        QVERIFY(m_model->history().results().isEmpty());
    }

    void cancellingWhileMeasuringKeepsTheSelectionsSize() {
        // Enough files that the job's own measurement is still walking when the cancel lands.
        const QString many = path(QStringLiteral("many"));
        // 3000 files of 5 bytes spread over 30 subfolders, 15000 bytes in all; that is enough
        // entries for the job's own size walk to still be running when cancel() comes straight
        // after start().
        for (int i = 0; i < 3000; ++i)
            test::writeFile(QStringLiteral("%1/d%2/f%3").arg(many).arg(i % 30).arg(i), "12345");
        m_model->addFiles({many}, false);
        // The selection's own measurement is allowed to finish first, so the test can show that
        // the job's cancelled walk does not overwrite it.
        QTRY_COMPARE(m_model->selection().inputBytes(), qint64(15000));
        m_model->start();
        m_model->cancel();
        waitIdle();
        QCOMPARE(m_model->statusLine().text(), QStringLiteral("已取消 · 原文件未改动"));
        QCOMPARE(m_model->selection().inputBytes(), qint64(15000));
        // 15000 bytes is shown as "15 KB", the count of top-level items being 1.
        QCOMPARE(m_model->selection().summary(), QStringLiteral("1 个项目 · 15 KB"));
    }

    void shutdownEndsARunningCompressionAndItsWorkers() {
        makeModel(stalledCompressor());
        const QString input = largeInput();
        m_model->addFiles({input}, false);
        m_model->start();
        // The large input makes staging take a while, so the timeout is raised to 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(m_model->statusLine().text(), QStringLiteral("正在压缩"), 30000);
        std::optional<qint64> group;
        // The assignment inside QTRY keeps the group that was found, for the liveness check after
        // shutdown.
        QTRY_VERIFY((group = compressorGroup()).has_value());
        QVERIFY(!stagingLeftovers(path(QStringLiteral("in"))).isEmpty());

        QElapsedTimer clock;
        clock.start();
        // shutdown() returns true here, and returns only after the job has ended, the status is
        // updated and staging is removed.
        QVERIFY(m_model->shutdown());
        // The stalled wrapper sleeps 30 seconds, so finishing within 10 shows the compressor was
        // ended rather than waited for.
        QVERIFY2(clock.elapsed() < 10000, "shutdown waited for the compressor to end by itself");
        QVERIFY(!m_model->job().isBusy());
        QCOMPARE(m_model->statusLine().text(), QStringLiteral("已取消 · 原文件未改动"));
        QCOMPARE(stagingLeftovers(path(QStringLiteral("in"))), QStringList());
        // Every member of the compressor's group is gone, the wrapper's sleep included.
        QVERIFY(!groupAlive(*group));
        QCOMPARE(test::folderNames(path(QStringLiteral("in"))), QStringList{QStringLiteral("big")});
        QVERIFY(m_model->history().results().isEmpty());
        // A zero timeout still succeeds when no job or worker is running.
        QVERIFY(m_model->shutdown(std::chrono::milliseconds(0))); // idle: nothing to wait for
    }

    // What shutdown relies on: a worker counts from before its thread starts to after its last
    // step, when the coroutine it served has been resumed or destroyed.
    void workersAreCountedUntilTheirLastStep() {
        // The poster is bound to a plain QObject that stands in for the UI side.
        QObject target;
        const UiPoster poster(&target);
        std::promise<void> gate;
        // The worker blocks on this shared future until gate.set_value() below, which keeps it
        // running while the first wait is checked.
        std::shared_future<void> opened = gate.get_future().share();
        // Atomic, because the worker thread writes it and the test thread reads it.
        std::atomic<bool> worked = false;
        bool resumed = false;
        const auto job = [&]() -> Task {
            auto held = onWorker(poster, [opened, &worked] {
                opened.wait();
                worked = true;
            });
            co_await held;
            resumed = true;
        };
        // Calling the lambda starts the coroutine, which hands the blocking step to a worker.
        job();
        // The worker cannot end before the gate opens: it is counted however far it has got.
        QVERIFY(!poster.waitForWorkers(std::chrono::steady_clock::now()));
        gate.set_value();
        // Once the gate opens, the worker finishes and waitForWorkers returns true within the
        // 10-second deadline.
        QVERIFY(poster.waitForWorkers(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
        QVERIFY(worked);
        // QTRY spins the event loop, because the coroutine's resumption may come through the UI
        // side after the worker itself has ended.
        QTRY_VERIFY(resumed);
    }

    void destroyingTheModelMidJobLeavesNothingBehind() {
        makeModel(stalledCompressor());
        m_model->addFiles({largeInput()}, false);
        m_model->start();
        std::optional<qint64> group;
        // Waiting for the compressor's group shows the job is inside packing before the model is
        // destroyed.
        QTRY_VERIFY_WITH_TIMEOUT((group = compressorGroup()).has_value(), 30000);
        QVERIFY(!stagingLeftovers(path(QStringLiteral("in"))).isEmpty());
        // Destroying the model is enough: once reset() returns, staging is gone and the compressor
        // group is dead, with no further waiting.
        m_model.reset();
        QCOMPARE(stagingLeftovers(path(QStringLiteral("in"))), QStringList());
        QVERIFY(!groupAlive(*group));
    }

    void aBatchWithADamagedArchiveKeepsGoingAndRetriesOnlyIt() {
        // The middle entry is a text file with a .zip name, so only that one fails to open.
        const QStringList archives = {archive(QStringLiteral("a.zip")),
                                      file(QStringLiteral("b.zip"), "this is not an archive"),
                                      archive(QStringLiteral("c.7z"))};
        m_model->addFiles(archives, true);
        // Adding with true puts the selection into extraction mode.
        QCOMPARE(m_model->selection().mode(), WorkMode::Extract);
        m_model->settings().setPassword(QStringLiteral("kept for the retry"));
        m_model->start();
        waitIdle();
        // The batch keeps going past the failure: two results are recorded and one failure is
        // listed with its source and message.
        QCOMPARE(m_model->statusLine().text(), QStringLiteral("已完成 2 项，1 项未完成"));
        QCOMPARE(m_model->history().results().size(), 2);
        QCOMPARE(m_model->job().failedJobs().size(), 1);
        QCOMPARE(m_model->job().failedJobs().first().source, archives[1]);
        QCOMPARE(m_model->job().failedJobs().first().message,
                 QStringLiteral("压缩包已损坏，或不是支持的格式。"));
        // A partly failed batch reports its failures per job, not as one error for the whole
        // status line.
        QCOMPARE(m_model->statusLine().errorMessage(), std::optional<QString>());
        QCOMPARE(m_model->settings().password(), QStringLiteral("kept for the retry"));
        QVERIFY(QFileInfo(path(QStringLiteral("a 已解压/inside.txt"))).isFile());
        QVERIFY(QFileInfo(path(QStringLiteral("c 已解压/inside.txt"))).isFile());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("b 已解压"))));

        QSignalSpy positions(&m_model->job(), &JobState::batchPositionChanged);
        // retryFailed() replaces the inputs with only the failed sources and runs them again as a
        // batch of one.
        m_model->retryFailed();
        waitIdle();
        QCOMPARE(m_model->selection().inputs(), QStringList{archives[1]});
        QCOMPARE(m_model->job().batchPosition(), QStringLiteral("1 / 1"));
        QCOMPARE(m_model->statusLine().text(), QStringLiteral("已完成 0 项，1 项未完成"));
        QVERIFY(m_model->statusLine().errorMessage());
        // The failed retry adds nothing to the history.
        QCOMPARE(m_model->history().results().size(), 2);

        // Extracting an archive again never touches the first folder.
        m_model->setMode(WorkMode::Compress);
        // The outcome is counted as one extracted archive, as the status line below shows.
        m_model->addFiles({archives[0]}, true);
        m_model->start();
        waitIdle();
        QCOMPARE(m_model->statusLine().text(),
                 QStringLiteral("解压完成 · 1 个压缩包，原文件已保留"));
        // The earlier folder "a 已解压" exists, so the new result goes to "(2)".
        QVERIFY(QFileInfo(path(QStringLiteral("a 已解压 (2)/inside.txt"))).isFile());
        QVERIFY(m_model->settings().password().isEmpty());
    }

    // An extraction folder has no extension: a dot in the archive's stem stays part of the name.
    void extractingAgainNumbersTheFolderAtTheEnd_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        // Rows give an archive name and the folder it should extract to; for a rar set the first
        // volume names the folder.
        QTest::newRow("plain") << QStringLiteral("a.zip") << QStringLiteral("a 已解压");
        QTest::newRow("dotted stem")
            << QStringLiteral("report.v2.zip") << QStringLiteral("report.v2 已解压");
        QTest::newRow("first volume")
            << QStringLiteral("x.part1.rar") << QStringLiteral("x.part1 已解压");
    }

    void extractingAgainNumbersTheFolderAtTheEnd() {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QString source;
        // A multi-volume RAR needs all three parts beside each other; the source is the first
        // part.
        if (name.endsWith(QStringLiteral(".rar"))) {
            for (int part = 1; part <= 3; ++part) {
                const QString volume = QStringLiteral("rar4_multivolume.part%1.rar").arg(part);
                QVERIFY(QFile::copy(test::fixturesDir() + QStringLiteral("/rar/") + volume,
                                    path(QStringLiteral("x.part%1.rar").arg(part))));
            }
            source = path(name);
        } else {
            source = archive(name);
        }
        // Three rounds on the same source give the plain folder, then " (2)", then " (3)".
        for (int round = 0; round < 3; ++round) {
            m_model->clearFiles();
            m_model->addFiles({source}, true);
            m_model->start();
            waitIdle();
            QCOMPARE(m_model->statusLine().text(),
                     QStringLiteral("解压完成 · 1 个压缩包，原文件已保留"));
        }
        for (const QString& tag : {QString(), QStringLiteral(" (2)"), QStringLiteral(" (3)")})
            QVERIFY2(QFileInfo(path(folder + tag)).isDir(), qPrintable(folder + tag));
        // The first history entry is the newest one, so it points at the third folder.
        QCOMPARE(m_model->history().results().first().outputURL,
                 path(folder + QStringLiteral(" (3)")));
    }

    void cancellingDuringTheFirstArchiveFailsTheWholeBatch() {
        const QStringList archives = {archive(QStringLiteral("a.zip")),
                                      archive(QStringLiteral("b.zip")),
                                      archive(QStringLiteral("c.zip"))};
        // A compressor that takes its time to unpack, in a pause the test can find by its
        // argument (a duration no other process uses).
        const QByteArray pause = "0.0" + QByteArray::number(QCoreApplication::applicationPid());
        makeModel(test::writeScript(
            path(QStringLiteral("pausing-7zz")),
            QStringLiteral("case \"$1\" in x) sleep 2 %2 ;; esac\nexec '%1' \"$@\"")
                .arg(test::bundled7zz(), QString::fromLatin1(pause))));
        m_model->addFiles(archives, true);
        m_model->start();
        // The position reads "1 / 3" while the first of the three archives is in work.
        QTRY_COMPARE(m_model->job().batchPosition(), QStringLiteral("1 / 3"));
        // The first archive is being unpacked.
        QTRY_VERIFY_WITH_TIMEOUT(test::processWithArgumentExists(pause), 20000);
        m_model->cancel();
        waitIdle();
        // A cancelled batch uses its own status text, which differs from the single-job "nothing
        // changed" line.
        QCOMPARE(m_model->statusLine().text(), QStringLiteral("已取消 · 已完成的结果已保留"));
        // Cancelling fails the job in progress and every job not yet run, each with the same
        // cancel message.
        QCOMPARE(m_model->job().failedJobs().size(), 3);
        for (const FailedJob& job : m_model->job().failedJobs())
            QCOMPARE(job.message, QStringLiteral("任务取消，尚未完成"));
        QVERIFY(m_model->history().results().isEmpty());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("a 已解压"))));
        // Nothing is published and no staging is left in the archives' folder.
        QVERIFY(stagingLeftovers(m_dir.path()).isEmpty());
    }

    void previewAndTest() {
        const QString good = archive(QStringLiteral("good.zip"));
        const QString bad = file(QStringLiteral("bad.zip"), "garbage");
        m_model->addFiles({good}, true);
        // A preview runs as a job and fills the preview's title and entry list once it is idle.
        m_model->previewArchive();
        waitIdle();
        QVERIFY(m_model->preview().isShowing());
        QCOMPARE(m_model->preview().title(), QStringLiteral("good.zip"));
        QCOMPARE(m_model->preview().entries().size(), 1);
        QCOMPARE(m_model->statusLine().text(), QStringLiteral("已读取 1 个条目"));

        // This archive is added to the selection, so the test below covers both archives.
        m_model->addFiles({archive(QStringLiteral("second.7z"))}, true);
        m_model->testArchive();
        waitIdle();
        QCOMPARE(m_model->statusLine().text(), QStringLiteral("校验通过 · 2 个压缩包内容完整"));
        QCOMPARE(m_model->job().progress(), std::optional(1.0));
        // After a test run the current file name is cleared and progress is left at 1.0.
        QVERIFY(m_model->job().currentFileName().isEmpty());

        m_model->preview().setShowing(false);
        m_model->clearFiles();
        m_model->addFiles({bad}, true);
        m_model->previewArchive();
        waitIdle();
        // A failed preview does not show the preview, but it also leaves the last listing in
        // place.
        QVERIFY(!m_model->preview().isShowing());
        QCOMPARE(m_model->preview().entries().size(), 1); // the earlier listing stays
        QCOMPARE(m_model->statusLine().text(), QStringLiteral("未完成，请检查提示后重试"));
        QCOMPARE(*m_model->statusLine().errorMessage(),
                 QStringLiteral("压缩包已损坏，或不是支持的格式。"));

        m_model->testArchive();
        waitIdle();
        QCOMPARE(m_model->statusLine().text(), QStringLiteral("未完成，请检查提示后重试"));
        // Neither preview nor test runs add to the history, whether they pass or fail.
        QVERIFY(m_model->history().results().isEmpty());
    }

    void resultsAreCappedAtThirtyNewestFirst() {
        QList<JobResult> old;
        for (int i = 0; i < 30; ++i) {
            JobResult result;
            result.id = QUuid::createUuid();
            result.name = QStringLiteral("old %1").arg(i);
            result.kind = JobKind::Compress;
            // Dates run from one day ago to 30 days ago, so "old 29" is the oldest.
            result.date = QDateTime::currentDateTime().addDays(-1 - i);
            result.outputURL = QStringLiteral("/tmp/old%1.zip").arg(i);
            old << result;
        }
        // The check requires save to return a value that converts to false for this write.
        QVERIFY(!HistoryStore::save(path(QStringLiteral("state/history.json")), old));
        // The new model loads the saved history from the fixture's state folder.
        makeModel();
        QCOMPARE(m_model->history().results().size(), 30);
        m_model->addFiles({file(QStringLiteral("x.txt"), "x")}, false);
        m_model->start();
        waitIdle();
        // The cap holds at 30: the new result goes first and the oldest, "old 29", is dropped,
        // which leaves "old 28" last.
        QCOMPARE(m_model->history().results().size(), 30);
        QCOMPARE(m_model->history().results().first().name, QStringLiteral("x.zip"));
        QCOMPARE(m_model->history().results().last().name, QStringLiteral("old 28"));
        QTRY_COMPARE(
            HistoryStore::load(m_model->history().location()).value_or(QList<JobResult>()).size(),
            30);
    }

    void clearingAndRestoringAroundNewJobs() {
        m_model->addFiles({file(QStringLiteral("one.txt"), "1")}, false);
        m_model->start();
        waitIdle();
        // Clearing empties the visible list; restore() brings the cleared results back.
        m_model->history().clear();
        QVERIFY(m_model->history().results().isEmpty());
        m_model->clearFiles();
        m_model->addFiles({file(QStringLiteral("two.txt"), "2")}, false);
        m_model->start();
        waitIdle();
        QCOMPARE(m_model->history().results().size(), 1);
        m_model->history().restore();
        // The restored entry comes after the newer job, so the list stays newest first with two
        // entries.
        QCOMPARE(m_model->history().results().size(), 2);
        QCOMPARE(m_model->history().results().first().name, QStringLiteral("two.zip"));
        QTRY_COMPARE(
            HistoryStore::load(m_model->history().location()).value_or(QList<JobResult>()).size(),
            2);
    }
};

// Runs the tests with a QCoreApplication only, no GUI; the moc include below is needed because the
// Q_OBJECT class lives in this .cpp file.
QTEST_GUILESS_MAIN(TestJobRunner)
#include "tst_jobrunner.moc"
