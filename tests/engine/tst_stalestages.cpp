/*
 * Tests the sweep that removes staging folders left by earlier runs. It takes a folder whose lock
 * file nobody holds, or one with no lock file that is an hour old. It leaves held, fresh,
 * misnamed, linked and file candidates, odd lock files and another user's folders. A sweep racing
 * folder creation must never take a live folder. The built command-line program is also killed
 * while its compressor runs, and the next run must remove what it left. Those end-to-end tests
 * point TMPDIR at a temporary base, watch /proc for the compressor, kill with SIGKILL and inspect
 * what remains. The inputs are made once in initTestCase and checked unchanged in cleanupTestCase.
 */
#include "common/TestSupport.h"
#include "engine/files/StageFolder.h"
#include "engine/files/StaleStages.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vondle;
using namespace vondle::test;

namespace {

// By default the name has the stage form: upper-case UUID, no braces. The other format and case
// arguments make names the sweep must not take.
QString stageName(QUuid::StringFormat format = QUuid::WithoutBraces, bool upper = true) {
    const QString uuid = QUuid::createUuid().toString(format);
    return QStringLiteral(".varnholt-") + (upper ? uuid.toUpper() : uuid.toLower());
}

// Makes an item look last changed an hour ago, as a folder a crash left long before.
void age(const QString& path) {
    // The time is the wall clock at the call minus 3600 seconds; the rows that expect removal show
    // an hour is old enough for the sweep.
    setModified(path, ::time(nullptr) - 3600, 0);
}

QStringList stagesIn(const QString& folder) {
    QStringList stages;
    // Counts stages by the same name rule the sweep uses, so the test and the code under test
    // agree on what a stage is.
    for (const QString& name : folderNames(folder)) {
        if (StaleStages::isStageName(name.toStdString()))
            stages << name;
    }
    return stages;
}

bool processGone(qint64 pid) {
    // A missing or unreadable stat file yields no ')' and counts as gone.
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    // The state letter follows ") " after the command name, which may itself hold parentheses,
    // hence lastIndexOf. For example, "123 (cmd) Z 1 ..." gives "Z", a process that has exited but
    // is not yet reaped.
    return close < 0 || stat.mid(close + 2, 1) == "Z";
}

} // namespace

// Staging folders that outlive their run: a killed run's are removed by the next run that stages
// in the same folder; a live run's, and anything not ours, never are.
class TestStaleStages final : public QObject {
    Q_OBJECT

private:
    // Inputs shared by every test, made once and fingerprinted so cleanupTestCase can prove no run
    // wrote to them.
    QTemporaryDir m_data;
    QString m_big;
    QString m_zeros7z;
    QString m_zerosTarGz;
    QString m_small;
    QString m_smallZip;
    QMap<QString, QString> m_dataPrint;

    QString data(const QString& name) const { return m_data.filePath(name); }

    // Starts vondle-cli with `arguments` and its temporary folder in `folder`, and kills it hard
    // once its compressor works (and, when `stages`, its staging folder there is locked). The
    // compressor dies with it; `folder` is left as the killed run left it.
    void killWhileCompressing(const QStringList& arguments, const QString& folder, bool stages) {
        // TMPDIR sends the program's temporary folder to the tested folder, so what it stages
        // there is visible to the test.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), folder);
        QProcess killed;
        killed.setProcessEnvironment(environment);
        killed.start(cliProgram(), arguments);
        QVERIFY(killed.waitForStarted());
        QList<qint64> compressor;
        // Polled until true: the single stage in the folder, when one is expected, is locked, and
        // the program has at least one child. The children found are kept for the checks after the
        // kill.
        const auto compressing = [&] {
            const QStringList made = stagesIn(folder);
            const bool staged =
                !stages || (made.size() == 1 && stageLockIsHeld(folder + u'/' + made.first()));
            // The assignment inside the expression keeps the children seen at the moment the
            // condition became true.
            return staged && !(compressor = childProcessesOf(killed.processId())).isEmpty();
        };
        // The wait also ends if the program exits on its own; the next check then reports that it
        // never reached its compressor.
        QTRY_VERIFY_WITH_TIMEOUT(compressing() || killed.state() != QProcess::Running, 60000);
        QVERIFY2(!compressor.isEmpty(), "the run never reached its compressor");
        // SIGKILL gives the program no chance to remove its stage; only what the kernel releases
        // on exit is released.
        QCOMPARE(::kill(pid_t(killed.processId()), SIGKILL), 0);
        QVERIFY(killed.waitForFinished(30000));
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
        // Waits until the first child has exited too, so the folder is examined as a dead run and
        // a dead compressor left it.
        QTRY_VERIFY_WITH_TIMEOUT(processGone(compressor.first()), 10000);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(QFileInfo(cliProgram()).isExecutable());
        QVERIFY(m_data.isValid());
        // Inputs that keep the compressor busy for a while: incompressible bytes packed at level
        // 9, and a quarter gigabyte of zeros packed into a few kilobytes.
        m_big = data(QStringLiteral("big"));
        // 24 << 20 = 25165824 random bytes, which level 9 cannot shrink, so packing them keeps the
        // compressor busy.
        writeFile(m_big + QStringLiteral("/payload.bin"), randomBytes(24 << 20, 7));
        const QString zeros = data(QStringLiteral("zeros/zeros.bin"));
        writeFile(zeros, {});
        // Resizing the empty file to 256 << 20 = 268435456 bytes fills it with zeros without
        // writing them from here.
        QVERIFY(QFile::resize(zeros, qint64(256) << 20));
        m_zeros7z = data(QStringLiteral("zeros.7z"));
        m_zerosTarGz = data(QStringLiteral("zeros.tar.gz"));
        const QString tar = data(QStringLiteral("zeros.tar"));
        // At -mx=1 the zeros pack into a small archive, but extracting it writes the whole quarter
        // gigabyte again.
        QCOMPARE(run7zz({QStringLiteral("a"), QStringLiteral("-mx=1"), m_zeros7z, zeros}).exitCode,
                 0);
        // A plain TAR of the zeros, wrapped in gzip next, for the listing test that reads a
        // compressed TAR as a stream.
        QCOMPARE(run7zz({QStringLiteral("a"), QStringLiteral("-ttar"), tar, zeros}).exitCode, 0);
        QCOMPARE(run7zz({QStringLiteral("a"), QStringLiteral("-tgzip"), QStringLiteral("-mx=1"),
                         m_zerosTarGz, tar})
                     .exitCode,
                 0);
        // The intermediate TAR and the zeros are removed before the fingerprint, so the
        // fingerprint covers only what the tests read.
        QVERIFY(QFile::remove(tar));
        QVERIFY(QFile::remove(zeros));

        m_small = data(QStringLiteral("small"));
        writeFile(m_small + QStringLiteral("/note.txt"), "a small input");
        m_smallZip = data(QStringLiteral("small.zip"));
        QCOMPARE(run7zz({QStringLiteral("a"), m_smallZip, m_small}).exitCode, 0);
        m_dataPrint = treeFingerprint(m_data.path());
    }

    void cleanupTestCase() {
        // No run ever changes what it reads.
        QCOMPARE(treeFingerprint(m_data.path()), m_dataPrint);
    }

    void sweepRemovesOnlyAbandonedStages_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");

        // Each row builds one candidate in the base and says whether the sweep must remove it; a
        // removal row expects a count of exactly one.
        QTest::newRow("lock file free: its run was killed") << QStringLiteral("unlocked") << true;
        QTest::newRow("no lock file, an hour old: an older program's")
            << QStringLiteral("old") << true;
        QTest::newRow("only a pending lock file, an hour old: killed while being made")
            << QStringLiteral("pending") << true;
        QTest::newRow("held by a live run in this process") << QStringLiteral("held") << false;
        QTest::newRow("no lock file, just made: its run may be taking the lock now")
            << QStringLiteral("fresh") << false;
        QTest::newRow("not a UUID") << QStringLiteral("foreign") << false;
        QTest::newRow("lower-case UUID") << QStringLiteral("lower") << false;
        QTest::newRow("UUID with braces") << QStringLiteral("braces") << false;
        QTest::newRow("something after the UUID") << QStringLiteral("suffix") << false;
        QTest::newRow("symbolic link to an abandoned stage") << QStringLiteral("link") << false;
        QTest::newRow("file named like a stage") << QStringLiteral("file") << false;
        QTest::newRow("lock file is a symbolic link") << QStringLiteral("lock-link") << false;
        QTest::newRow("lock file is a folder") << QStringLiteral("lock-folder") << false;
        QTest::newRow("another user's") << QStringLiteral("other-user") << false;
    }
    void sweepRemovesOnlyAbandonedStages() {
        QFETCH(QString, kind);
        QFETCH(bool, removed);

        QTemporaryDir base;
        QTemporaryDir elsewhere;
        const QDir dir(base.path());
        writeFile(dir.filePath(QStringLiteral("keep.txt")), "not ours");
        // Set only in the held row, and kept alive past the sweep so its lock is held while the
        // sweep runs.
        std::optional<StageFolder> held;
        // What a killed run leaves: a lock file nobody holds, and partial results.
        const auto abandonedStage = [](const QString& at, bool withLock) {
            // With withLock, this adds an empty lock file that nobody holds, as a killed run
            // leaves. Without it, the folder looks like one made before its lock was taken.
            writeFile(at + QStringLiteral("/output/part.7z"), "partial");
            QVERIFY(QDir().mkpath(at + QStringLiteral("/contents/empty")));
            if (withLock)
                writeFile(at + QStringLiteral("/.owner"), {});
        };
        const QString name = stageName();
        const QString stage = dir.filePath(name);
        if (kind == QStringLiteral("unlocked")) {
            abandonedStage(stage, true);
        } else if (kind == QStringLiteral("old")) {
            abandonedStage(stage, false);
            age(stage);
        } else if (kind == QStringLiteral("pending")) {
            abandonedStage(stage, false);
            writeFile(stage + QStringLiteral("/.owner-pending"), {});
            age(stage);
        } else if (kind == QStringLiteral("held")) {
            held.emplace(StageFolder::make(base.path(), StageFolder::Sweep::Skip));
            writeFile(held->filePath(QStringLiteral("output/part.7z")), "partial");
        } else if (kind == QStringLiteral("fresh")) {
            // The same lockless folder as in the old row, but with a current modification time,
            // which the sweep must leave.
            abandonedStage(stage, false);
        } else if (kind == QStringLiteral("foreign")) {
            // The name has the stage prefix but no UUID. The folder is aged and its lock is free,
            // so only the name keeps it.
            abandonedStage(dir.filePath(QStringLiteral(".varnholt-x")), true);
            age(dir.filePath(QStringLiteral(".varnholt-x")));
        } else if (kind == QStringLiteral("lower") || kind == QStringLiteral("braces")) {
            const QString other = dir.filePath(kind == QStringLiteral("lower")
                                                   ? stageName(QUuid::WithoutBraces, false)
                                                   : stageName(QUuid::WithBraces));
            abandonedStage(other, true);
            age(other);
        } else if (kind == QStringLiteral("suffix")) {
            abandonedStage(stage + QStringLiteral(".bak"), true);
            age(stage + QStringLiteral(".bak"));
        } else if (kind == QStringLiteral("link")) {
            // The target is a real abandoned stage in another folder, and the link in the base
            // carries a stage name; neither the link nor the target may be touched.
            const QString target = elsewhere.filePath(stageName());
            abandonedStage(target, true);
            QVERIFY(QFile::link(target, stage));
        } else if (kind == QStringLiteral("file")) {
            writeFile(stage, "a file, not a folder");
            age(stage);
        } else if (kind == QStringLiteral("lock-link")) {
            abandonedStage(stage, false);
            // The lock file is a link to a file elsewhere; the folder must stay and the linked
            // file must stay unchanged.
            writeFile(elsewhere.filePath(QStringLiteral("lock")), {});
            QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("lock")),
                                stage + QStringLiteral("/.owner")));
            age(stage);
        } else if (kind == QStringLiteral("lock-folder")) {
            abandonedStage(stage, false);
            QVERIFY(QDir().mkpath(stage + QStringLiteral("/.owner")));
            age(stage);
        } else if (kind == QStringLiteral("other-user")) {
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            abandonedStage(stage, true);
            // The numeric ids are used as they stand; only the stage folder itself changes owner.
            QCOMPARE(::chown(encoded(stage).constData(), 65534, 65534), 0);
        }
        // Fingerprints taken before the sweep let the rows that keep their candidate prove that
        // nothing in the base changed, not merely that it still exists.
        const QMap<QString, QString> before = treeFingerprint(base.path());
        const QMap<QString, QString> beforeElsewhere = treeFingerprint(elsewhere.path());

        // The sweep returns how many stages it removed.
        QCOMPARE(StaleStages::sweep(base.path()), removed ? 1 : 0);

        if (removed)
            QCOMPARE(folderNames(base.path()), QStringList{QStringLiteral("keep.txt")});
        else
            QCOMPARE(treeFingerprint(base.path()), before);
        // Nothing outside the base changes either, which covers the link and lock-link rows whose
        // targets live there.
        QCOMPARE(treeFingerprint(elsewhere.path()), beforeElsewhere);
        // In the held row the sweep left the lock held. Destroying the folder then removes it, so
        // the base holds keep.txt alone.
        if (held) {
            QVERIFY(stageLockIsHeld(held->path()));
            held.reset();
            QCOMPARE(folderNames(base.path()), QStringList{QStringLiteral("keep.txt")});
        }
    }

    // Making a staging folder and sweeping beside it at the same moment: the folder is never
    // found without its lock (it is locked before it gets its name), so no sweep takes it.
    void liveStagesSurviveSweepsRacingTheirCreation() {
        QTemporaryDir base;
        // Atomic because the sweeper thread and this thread read and write them at once.
        std::atomic<bool> done = false;
        std::atomic<int> sweeps = 0;
        // Sweeps back to back for as long as the creation loop runs.
        std::thread sweeper([&] {
            while (!done) {
                StaleStages::sweep(base.path());
                ++sweeps;
            }
        });
        int made = 0;
        int lost = 0;
        // 1500 ms of back-to-back creation.
        QDeadlineTimer deadline(1500);
        while (!deadline.hasExpired()) {
            const StageFolder stage = StageFolder::make(base.path(), StageFolder::Sweep::Skip);
            ++made;
            const QString file = stage.filePath(QStringLiteral("work.bin"));
            QFile out(file);
            // Writing a file into a stage just made fails if a sweep removed the folder between
            // make and open; each such failure is counted as lost.
            if (!out.open(QIODevice::WriteOnly) || out.write("x") != 1)
                ++lost;
        }
        done = true;
        sweeper.join();
        QCOMPARE(lost, 0);
        // Both counts above 50 show the two sides really overlapped, rather than one finishing
        // before the other began.
        QVERIFY(made > 50);
        QVERIFY(sweeps > 50);
        // Each stage was destroyed at the end of its loop pass, so once the sweeper stops the base
        // is empty.
        QCOMPARE(folderNames(base.path()), QStringList());
    }

    // A run killed hard leaves its staging folder; the next run that stages in the same folder
    // removes it, and leaves alone the one a live run (here: this test) holds there.
    void nextRunRemovesAKilledRunsStaging_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("result");
        QTest::newRow("compress, staging beside the archive")
            << QStringLiteral("compress") << QStringLiteral("small.7z");
        QTest::newRow("extract, staging beside the folder")
            << QStringLiteral("extract") << QStringLiteral("small 已解压");
    }
    void nextRunRemovesAKilledRunsStaging() {
        QFETCH(QString, operation);
        QFETCH(QString, result);
        QTemporaryDir base;
        const QString folder = base.path();
        // slow picks inputs that keep the compressor busy long enough to be killed: the 24 MiB
        // random folder, or the archive of zeros. The second run uses the small inputs.
        const auto command = [&](bool slow) -> QStringList {
            if (operation == QStringLiteral("compress"))
                return {operation,
                        QStringLiteral("--format"),
                        QStringLiteral("7z"),
                        QStringLiteral("--level"),
                        QStringLiteral("9"),
                        QStringLiteral("--to"),
                        folder,
                        slow ? m_big : m_small};
            return {operation, QStringLiteral("--to"), folder, slow ? m_zeros7z : m_smallZip};
        };

        killWhileCompressing(command(true), folder, true);
        // A failed check inside the helper returns only from the helper, so the test stops here
        // itself.
        if (QTest::currentTestFailed())
            return;
        // The lock died with the run; its folder is left.
        const QStringList left = stagesIn(folder);
        QCOMPARE(left.size(), 1);
        // The killed run's lock file remains but is no longer held: the kernel released the lock
        // with the process.
        QVERIFY(QFileInfo::exists(folder + u'/' + left.first() + QStringLiteral("/.owner")));
        QVERIFY(!stageLockIsHeld(folder + u'/' + left.first()));

        // A live stage owned by this test and held through the whole next run; the next run's
        // sweep must not take it.
        std::optional<StageFolder> live(StageFolder::make(folder, StageFolder::Sweep::Skip));
        writeFile(live->filePath(QStringLiteral("output/partial")), "a live run's work");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), folder);
        QProcess next;
        next.setProcessEnvironment(environment);
        // The same operation on the small input with the same TMPDIR, so this run stages in this
        // folder and sweeps beside it.
        next.start(cliProgram(), command(false));
        QVERIFY(next.waitForFinished(60000));
        QVERIFY2(next.exitCode() == 0, next.readAllStandardError().constData());

        // Only the live stage remains among stages, so the killed run's stage was removed.
        QCOMPARE(stagesIn(folder), QStringList{QFileInfo(live->path()).fileName()});
        QVERIFY(stageLockIsHeld(live->path()));
        QCOMPARE(readFile(live->filePath(QStringLiteral("output/partial"))),
                 QByteArray("a live run's work"));
        live.reset();
        // With the live stage gone, the folder holds just the next run's result, so the killed run
        // left nothing else behind.
        QCOMPARE(folderNames(folder), QStringList{result});
    }

    // A compressed TAR is listed as a stream: a listing killed while its decoder works has
    // nothing to leave, and the decoder dies with it.
    void killedListingOfACompressedTarLeavesNothing() {
        QTemporaryDir base;
        // stages is false because a listing makes no stage to wait for; only the decoder child is
        // waited for.
        killWhileCompressing({QStringLiteral("list"), m_zerosTarGz}, base.path(), false);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(folderNames(base.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestStaleStages)
#include "tst_stalestages.moc"
