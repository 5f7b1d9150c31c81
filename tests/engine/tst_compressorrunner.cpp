/*
 * Checks CompressorRunner through ArchiveEngine sessions by running small shell scripts as fake
 * compressors, then comparing outputs, errors, timings and side effects. Each test writes a script
 * into a shared temporary folder, builds a CompressorCommand and passes it to session().runSync
 * (or run) with a token from session().begin(). thrownBy catches the error, which is then checked
 * by kind, payload and description. BackgroundRun moves a run onto a worker thread, so the test
 * thread can cancel the engine or stop the job once the child reports progress. The pure helpers
 * safeMessage and sandboxProfile are checked directly from data tables.
 */
#include "common/TestSupport.h"
#include "engine/ArchiveEngine.h"
#include "engine/EngineError.h"
#include "engine/runner/CompressorRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <future>

using namespace vondle;
using vondle::test::thrownBy;

namespace {

// Fake compressors print this once they are under way; its percentage reaches the progress
// callback while the child still runs.
const QString underWay = QStringLiteral("echo ' 1%'");

// Runs a command on a worker thread and tells when the child has reported its first progress.
class BackgroundRun {
public:
    // The command's own progress callback is replaced, so any callback the caller set never runs
    // here. exchange lets only the first report fulfil the promise, because a second set_value on
    // a std::promise would throw.
    BackgroundRun(ArchiveEngine& engine, CompressorCommand command, OperationToken operation,
                  bool throughRun = false) {
        command.progress = [this](const ArchiveProgress&) {
            if (!m_startedOnce.exchange(true))
                m_started.set_value();
        };
        // The task holds the engine by reference and the callback holds this, so both must outlive
        // the run. finish, or the blocking destructor of an async future, waits for the task.
        m_result = std::async(std::launch::async, [&engine, command, operation, throughRun] {
            // Only runFollowsTheJobsStop asks for run(), which follows the job's stop token; every
            // other caller goes through runSync.
            return throughRun ? engine.session().run(command, operation)
                              : engine.session().runSync(command, operation);
        });
    }
    // get_future may be called only once per promise, so call this at most once. It returns false
    // if the child gave no progress within 10 s.
    bool waitUntilStarted() {
        return m_started.get_future().wait_for(std::chrono::seconds(10)) ==
               std::future_status::ready;
    }
    // The error the run ended with, or nothing when it returned.
    std::optional<EngineError> finish() {
        // get rethrows whatever the worker threw, so finish can likewise be called only once.
        return thrownBy<EngineError>([this] { m_result.get(); });
    }

private:
    std::atomic<bool> m_startedOnce{false};
    std::promise<void> m_started;
    // Declared last so it is destroyed first; its destructor waits for the worker before the
    // promise and flag it touches go away.
    std::future<QByteArray> m_result;
};

} // namespace

class TestCompressorRunner final : public QObject {
    Q_OBJECT

private:
    // One folder holds every script of the whole test case; it is removed when the test object
    // dies.
    QTemporaryDir m_dir;
    // Numbers script names so they never clash: the first call writes fake-1.sh, the second
    // fake-2.sh.
    int m_scripts = 0;

    QString script(const QString& body) {
        return vondle::test::writeScript(
            m_dir.filePath(QStringLiteral("fake-%1.sh").arg(++m_scripts)), body);
    }

    // Leaves every field but the arguments at its default: no password, writable root or working
    // folder.
    static CompressorCommand command(const QStringList& arguments = {}) {
        CompressorCommand result;
        result.arguments = arguments;
        return result;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Rows trace how the exit status and merged output become a result. On failure the payload is
    // the last line that is neither blank, progress nor a counter. For example, "a b (blank) c d"
    // with status 2 gives "d", not "b c d".
    void exitStatus_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("expected"); // the output, or the error's payload

        QTest::newRow("0 returns the output") << QStringLiteral("printf 'line one\\nline two\\n'")
                                              << true << QStringLiteral("line one\nline two\n");
        // A status of 1 is still a failure, even though the output only warns.
        QTest::newRow("1 (warnings) fails") << QStringLiteral("echo 'WARNING: a.txt'; exit 1")
                                            << false << QStringLiteral("WARNING: a.txt");
        QTest::newRow("2 with the last line")
            << QStringLiteral("printf 'a\\nb\\n\\nc\\nd\\n'; exit 2") << false
            << QStringLiteral("d");
        QTest::newRow("255 without output") << QStringLiteral("exit 255") << false << QString();
        // Standard error is merged into the output in the order it was written, so a successful
        // run returns all three lines.
        QTest::newRow("standard error in order")
            << QStringLiteral("echo one; echo two >&2; echo three") << true
            << QStringLiteral("one\ntwo\nthree\n");
        QTest::newRow("standard error's line")
            << QStringLiteral("echo one; echo two >&2; exit 7") << false << QStringLiteral("two");
        // printf turns %% into %, so the child prints a progress line " 13% 1 + a.txt" and an
        // "Errors: 1" counter after the error. Both are skipped when the payload line is picked.
        QTest::newRow("progress and counters are not the line")
            << QStringLiteral("printf 'ERROR: Odd : a.txt\\n 13%% 1 + a.txt\\n\\nErrors: 1\\n'; "
                              "exit 2")
            << false << QStringLiteral("ERROR: Odd : a.txt");
        // A child killed by a signal counts as CommandFailed, just like a non-zero exit, and keeps
        // its last line as the payload.
        QTest::newRow("ended by a signal")
            << QStringLiteral("echo dying; kill -KILL $$") << false << QStringLiteral("dying");
    }
    void exitStatus() {
        QFETCH(QString, body);
        QFETCH(bool, succeeds);
        QFETCH(QString, expected);

        ArchiveEngine engine(script(body));
        QByteArray output;
        const auto error = thrownBy<EngineError>(
            [&] { output = engine.session().runSync(command(), engine.session().begin()); });
        if (succeeds) {
            QVERIFY(!error);
            QCOMPARE(output, expected.toUtf8());
            return;
        }
        QVERIFY(error);
        QCOMPARE(error->kind(), EngineError::Kind::CommandFailed);
        QCOMPARE(error->payload(), expected);
        // The description is the runner's fixed prefix followed directly by the payload.
        QCOMPARE(error->errorDescription(), QString(QStringLiteral("压缩器失败：") + expected));
    }

    // Each row makes the launch itself fail, as opposed to a child that starts and exits non-zero.
    void launchFailure_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("workingFolder");

        const QString missing = m_dir.filePath(QStringLiteral("missing"));
        const QString plain = m_dir.filePath(QStringLiteral("plain.sh"));
        vondle::test::writeFile(plain, "#!/bin/sh\nexit 0\n");
        const QString garbage = m_dir.filePath(QStringLiteral("garbage"));
        // The file has the execute bit but cannot be loaded as a program, so the failure comes
        // from the exec rather than from permissions.
        vondle::test::writeFile(garbage, QByteArray(64, '\x7f'));
        QFile::setPermissions(garbage, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // A program that would run fine, so in the last row only the missing working folder can
        // stop the launch.
        const QString fine = script(QStringLiteral("exit 0"));

        QTest::newRow("missing program") << missing << QString();
        QTest::newRow("not executable") << plain << QString();
        QTest::newRow("not a program") << garbage << QString();
        QTest::newRow("missing working folder") << fine << missing;
    }
    void launchFailure() {
        QFETCH(QString, program);
        QFETCH(QString, workingFolder);

        ArchiveEngine engine(program);
        CompressorCommand failing = command();
        if (!workingFolder.isEmpty())
            failing.currentDirectory = workingFolder;
        const auto error = thrownBy<EngineError>(
            [&] { engine.session().runSync(failing, engine.session().begin()); });
        QVERIFY(error);
        // Every launch failure gives Kind::Failed with one fixed payload, never CommandFailed, and
        // names no path.
        QCOMPARE(error->kind(), EngineError::Kind::Failed);
        QCOMPARE(error->payload(), QStringLiteral("无法启动内置压缩器"));
    }

    void outputLimit_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("accepted");

        // exec and head make the child write exactly outputLimit bytes; one more byte must already
        // be refused.
        QTest::newRow("exactly 64 MiB")
            << QStringLiteral("head -c %1 /dev/zero").arg(CompressorRunner::outputLimit) << true;
        QTest::newRow("one byte more")
            << QStringLiteral("head -c %1 /dev/zero").arg(CompressorRunner::outputLimit + 1)
            << false;
        // exec replaces the shell, so the flooding cat is the child itself and has to be stopped
        // by the runner.
        QTest::newRow("endless") << QStringLiteral("exec cat /dev/zero") << false;
        // With TERM ignored, the runner must escalate past SIGTERM; otherwise runSync would never
        // return.
        QTest::newRow("floods and ignores TERM")
            << QStringLiteral("trap '' TERM; exec cat /dev/zero") << false;
    }
    void outputLimit() {
        QFETCH(QString, body);
        QFETCH(bool, accepted);

        ArchiveEngine engine(script(body));
        QByteArray output;
        const auto error = thrownBy<EngineError>(
            [&] { output = engine.session().runSync(command(), engine.session().begin()); });
        if (accepted) {
            QVERIFY(!error);
            // Pins outputLimit to 64 × 1024 × 1024 = 67,108,864 bytes.
            QCOMPARE(output.size(), qsizetype(64 * 1024 * 1024));
            return;
        }
        QVERIFY(error);
        QCOMPARE(error->kind(), EngineError::Kind::Failed);
        QCOMPARE(error->payload(), QStringLiteral("压缩器输出过大"));
    }

    void cancelStopsTheChild_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QByteArray>("grandchildArgument");
        QTest::addColumn<int>("minimumMs");
        QTest::addColumn<int>("maximumMs");

        // The background sleep shows that whatever the child started goes with it.
        QTest::newRow("obeys SIGTERM") << QStringLiteral("sleep 9.25 & %1; wait").arg(underWay)
                                       << QByteArray("9.25") << 0 << 490;
        // The timing windows meet at 490 ms: an obedient child ends within 490 ms, while one that
        // ignores TERM is only killed after about half a second.
        QTest::newRow("ignores SIGTERM: killed 0.5 s later")
            << QStringLiteral("trap '' TERM; sleep 9.75 & %1; wait").arg(underWay)
            << QByteArray("9.75") << 490 << 2000;
    }
    void cancelStopsTheChild() {
        QFETCH(QString, body);
        QFETCH(QByteArray, grandchildArgument);
        QFETCH(int, minimumMs);
        QFETCH(int, maximumMs);

        ArchiveEngine engine(script(body));
        BackgroundRun run(engine, command(), engine.session().begin());
        // Cancel only after the first progress and after the grandchild shows up, so both
        // processes are really running when it arrives.
        QVERIFY(run.waitUntilStarted());
        QTRY_VERIFY(test::processWithArgumentExists(grandchildArgument));
        QElapsedTimer timer;
        timer.start();
        // cancel comes from the test thread while runSync blocks on the worker thread.
        engine.cancel();
        const auto error = run.finish();
        const qint64 elapsed = timer.elapsed();

        QVERIFY(error);
        QCOMPARE(error->kind(), EngineError::Kind::Cancelled);
        QCOMPARE(error->errorDescription(), QStringLiteral("操作已取消"));
        QVERIFY2(elapsed >= minimumMs && elapsed <= maximumMs,
                 qPrintable(QStringLiteral("ended %1 ms after cancel").arg(elapsed)));
        // The backgrounded sleep must vanish too, so cancellation reaches the processes the child
        // started as well.
        QTRY_VERIFY(!test::processWithArgumentExists(grandchildArgument));
    }

    // A run that must not start leaves no marker; the same run started normally leaves one.
    void cancelBeforeLaunch_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("starts");

        // The run always uses the first token. "cancel begin" passes because a cancel only ends
        // tokens that already exist. "begin begin" fails because the second begin ends the first.
        QTest::newRow("current operation") << QStringLiteral("begin") << true;
        QTest::newRow("cancelled") << QStringLiteral("begin cancel") << false;
        QTest::newRow("newer operation began") << QStringLiteral("begin begin") << false;
        QTest::newRow("new operation after a cancel") << QStringLiteral("cancel begin") << true;
    }
    void cancelBeforeLaunch() {
        QFETCH(QString, steps);
        QFETCH(bool, starts);

        QTemporaryDir root;
        const QString marker = root.filePath(QStringLiteral("ran"));
        ArchiveEngine engine(script(QStringLiteral("touch \"$1\"")));
        std::optional<OperationToken> first;
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            if (step == QStringLiteral("cancel")) {
                engine.cancel();
            } else {
                const OperationToken operation = engine.session().begin();
                if (!first)
                    first = operation;
            }
        }
        CompressorCommand touching = command({marker});
        // The child is confined to writableRoot, so the marker can only be written inside root.
        touching.writableRoot = root.path();
        const auto error =
            thrownBy<EngineError>([&] { engine.session().runSync(touching, *first); });

        // A missing marker shows the child never launched, not merely that it was stopped later.
        QCOMPARE(QFile::exists(marker), starts);
        if (starts) {
            QVERIFY(!error);
        } else {
            QVERIFY(error);
            QCOMPARE(error->kind(), EngineError::Kind::Cancelled);
        }
    }

    // A newer operation does not stop the older one's child, but the older operation is over.
    void newerOperationEndsTheOlder() {
        // The child reports progress, then keeps running for another 0.2 s and prints again, so
        // the newer begin lands mid-run.
        ArchiveEngine engine(script(underWay + QStringLiteral("; sleep 0.2; echo done")));
        const OperationToken older = engine.session().begin();
        std::optional<OperationToken> newer;
        CompressorCommand running = command();
        // Calling begin from inside the progress callback supersedes the older token while its
        // child is still running.
        running.progress = [&](const ArchiveProgress&) {
            if (!newer)
                newer = engine.session().begin();
        };
        // The whole output, progress line included, still comes back: a newer operation does not
        // interrupt a run already under way.
        QCOMPARE(engine.session().runSync(running, older), QByteArray(" 1%\ndone\n"));
        QVERIFY(newer);

        const auto error = thrownBy<EngineError>([&] { engine.session().check(older); });
        QVERIFY(error);
        QCOMPARE(error->kind(), EngineError::Kind::Cancelled);
        // The newer token must still pass; a throw here would fail the test.
        engine.session().check(*newer);
    }

    // A stopped job outranks an engine cancel: when both happen, check throws JobCancelled rather
    // than EngineError.
    void checkOperation_data() {
        QTest::addColumn<bool>("stopJob");
        QTest::addColumn<bool>("cancelEngine");
        QTest::addColumn<bool>("beginNewer");
        QTest::addColumn<QString>("outcome");

        QTest::newRow("current") << false << false << false << QStringLiteral("passes");
        QTest::newRow("job stopped") << true << false << false << QStringLiteral("job");
        QTest::newRow("job stopped and engine cancelled")
            << true << true << false << QStringLiteral("job");
        QTest::newRow("engine cancelled") << false << true << false << QStringLiteral("engine");
        QTest::newRow("newer operation") << false << false << true << QStringLiteral("engine");
    }
    void checkOperation() {
        QFETCH(bool, stopJob);
        QFETCH(bool, cancelEngine);
        QFETCH(bool, beginNewer);
        QFETCH(QString, outcome);

        // The bundled compressor is only the engine's program here; check launches nothing.
        ArchiveEngine engine(vondle::test::bundled7zz());
        std::stop_source job;
        const OperationToken operation = engine.session().begin(job.get_token());
        if (stopJob)
            job.request_stop();
        if (cancelEngine)
            engine.cancel();
        if (beginNewer)
            engine.session().begin();

        bool jobCancelled = false;
        // The inner thrownBy catches only JobCancelled. An EngineError passes through it to the
        // outer one, so each kind of stop is seen separately.
        const auto error = thrownBy<EngineError>([&] {
            jobCancelled =
                thrownBy<JobCancelled>([&] { engine.session().check(operation); }).has_value();
        });
        QCOMPARE(jobCancelled, outcome == QStringLiteral("job"));
        QCOMPARE(error.has_value(), outcome == QStringLiteral("engine"));
        if (error)
            QCOMPARE(error->kind(), EngineError::Kind::Cancelled);
    }

    void runFollowsTheJobsStop_data() {
        QTest::addColumn<bool>("stopBefore");

        QTest::newRow("stop while the child runs") << false;
        QTest::newRow("already stopped") << true;
    }
    void runFollowsTheJobsStop() {
        QFETCH(bool, stopBefore);

        QTemporaryDir root;
        const QString marker = root.filePath(QStringLiteral("ran"));
        // touch runs before the progress line, so a child that got started leaves the marker
        // before the job is stopped; the sleep of 9 s keeps it alive.
        ArchiveEngine engine(script(QStringLiteral("touch \"$1\"; %1; sleep 9").arg(underWay)));
        std::stop_source job;
        const OperationToken operation = engine.session().begin(job.get_token());
        if (stopBefore)
            job.request_stop();
        CompressorCommand touching = command({marker});
        touching.writableRoot = root.path();

        QElapsedTimer timer;
        timer.start();
        // throughRun is needed because only run() watches the job's stop token.
        BackgroundRun run(engine, touching, operation, true);
        if (!stopBefore) {
            QVERIFY(run.waitUntilStarted());
            job.request_stop();
        }
        const auto error = run.finish();
        QVERIFY(error);
        QCOMPARE(error->kind(), EngineError::Kind::Cancelled);
        // Well below the 9 s sleep, so the stop killed the child rather than waiting for it.
        QVERIFY(timer.elapsed() < 2000);
        // With the job already stopped, run() must refuse to launch, so no marker appears.
        QCOMPARE(QFile::exists(marker), !stopBefore);
    }

    // Rows trace the message rules. Only the first 8 KiB are read, as UTF-8. CR LF, LF, CR, VT,
    // FF, NEL, LS and PS each break a line. Blank lines are dropped, the last three lines are
    // joined with spaces, secrets become ***, and the result is cut to 500 characters.
    void safeMessage_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("secrets");
        QTest::addColumn<QString>("expected");

        const QStringList none;
        QTest::newRow("empty") << QByteArray() << none << QString();
        QTest::newRow("CR LF is one break")
            << QByteArray("a\r\nb\r\n") << none << QStringLiteral("a b");
        // Four lines a, b, c and d; only the last three are kept.
        QTest::newRow("VT, FF and lone CR")
            << QByteArray("a\vb\fc\rd") << none << QStringLiteral("b c d");
        QTest::newRow("NEL, LS and PS")
            << QStringLiteral("a\u0085b\u2028c\u2029d").toUtf8() << none << QStringLiteral("b c d");
        QTest::newRow("empty lines dropped")
            << QByteArray("\n\nfirst\n\n\nsecond\n\n") << none << QStringLiteral("first second");
        QTest::newRow("last three lines")
            << QByteArray("1\n2\n3\n4\n5\n") << none << QStringLiteral("3 4 5");
        QTest::newRow("invalid UTF-8 replaced")
            << QByteArray("bad \xff byte") << none << QStringLiteral("bad \uFFFD byte");
        // 8190 newlines plus "ok" fill the 8192-byte window exactly, so "\nlate" is never read.
        QTest::newRow("only the first 8 KiB")
            << QByteArray(QByteArray(8190, '\n') + "ok\nlate") << none << QStringLiteral("ok");
        // 8189 newlines plus "ab" use 8191 bytes. Only the first of the three UTF-8 bytes of the
        // last character fits, and it decodes to U+FFFD.
        QTest::newRow("a character cut by the window")
            << QByteArray(QByteArray(8189, '\n') + "ab" + QStringLiteral("中").toUtf8()) << none
            << QStringLiteral("ab\uFFFD");

        QTest::newRow("secret masked")
            << QByteArray("Wrong password: hunter2?") << QStringList{QStringLiteral("hunter2")}
            << QStringLiteral("Wrong password: ***?");
        // An empty secret is skipped; replacing the empty string would insert stars everywhere.
        QTest::newRow("empty secret masks nothing")
            << QByteArray("Wrong password") << QStringList{QString()}
            << QStringLiteral("Wrong password");
        // Secrets are applied in the order given. After "abc" is masked, "abcd" can no longer
        // match, so "abcd" shows as "***d".
        QTest::newRow("secrets in the order given")
            << QByteArray("abc abcd") << QStringList{QStringLiteral("abc"), QStringLiteral("abcd")}
            << QStringLiteral("*** ***d");
        // Masking runs before the cut: 498 + 3 stars = 501 characters, cut to 500. Only two stars
        // remain and no part of the secret is left.
        QTest::newRow("masked before the cut")
            << QByteArray(QByteArray(498, 'a') + "secret") << QStringList{QStringLiteral("secret")}
            << QString(QString(498, QLatin1Char('a')) + QStringLiteral("**"));

        QTest::newRow("500 characters kept")
            << QByteArray(500, 'x') << none << QString(500, QLatin1Char('x'));
        QTest::newRow("501 characters cut")
            << QByteArray(501, 'x') << none << QString(500, QLatin1Char('x'));
        // "e" plus a combining accent counts as one character, so 500 of these pairs (1000 code
        // points) are kept.
        QTest::newRow("characters, not code units")
            << QStringLiteral("e\u0301").repeated(600).toUtf8() << none
            << QStringLiteral("e\u0301").repeated(500);
        // Each emoji is a surrogate pair in QString, yet it counts as one character.
        QTest::newRow("characters outside the BMP") << QStringLiteral("😀").repeated(600).toUtf8()
                                                    << none << QStringLiteral("😀").repeated(500);
    }
    void safeMessage() {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, secrets);
        QFETCH(QString, expected);

        QCOMPARE(CompressorRunner::safeMessage(output, secrets), expected);
    }

    // The secrets the runner masks come from its own arguments and from the password it sends.
    void failureMasksSecrets_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");

        // Any argument starting with -p has its value masked, whatever its position.
        QTest::newRow("-p with a value")
            << QStringList{QStringLiteral("a"), QStringLiteral("-psecret7"), QStringLiteral("x.7z")}
            << QString() << QStringLiteral("a -p*** x.7z");
        QTest::newRow("bare -p masks nothing")
            << QStringList{QStringLiteral("-p"), QStringLiteral("x.7z")} << QString()
            << QStringLiteral("-p x.7z");
        // Masking goes by the prefix alone, so even a file name after -- is masked.
        QTest::newRow("a name starting with -p")
            << QStringList{QStringLiteral("--"), QStringLiteral("-plan.txt")} << QString()
            << QStringLiteral("-- -p***");
        // The echoed stdin line is the last line and so becomes the payload, with the password
        // sent by the runner masked.
        QTest::newRow("password on standard input")
            << QStringList{QStringLiteral("t"), QStringLiteral("-p")} << QStringLiteral("Tr0ub4dor")
            << QStringLiteral("stdin ***");
    }
    void failureMasksSecrets() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, password);
        QFETCH(QString, expected);

        // The script echoes its arguments and then, if a line arrives on standard input, echoes
        // that too, and exits 2, so both reach the failure payload.
        ArchiveEngine engine(script(QStringLiteral("printf '%s\\n' \"$*\"\n"
                                                   "if read -r pw; then echo \"stdin $pw\"; fi\n"
                                                   "exit 2")));
        CompressorCommand failing = command(arguments);
        failing.password = password;
        const auto error = thrownBy<EngineError>(
            [&] { engine.session().runSync(failing, engine.session().begin()); });
        QVERIFY(error);
        QCOMPARE(error->kind(), EngineError::Kind::CommandFailed);
        QCOMPARE(error->payload(), expected);
    }

    // A failure the runner recognises is told in the user's language, without the prefix.
    void recognisedFailureSpeaksForItself() {
        // The backspaces redraw a "  0%" progress field before the error line. The runner must
        // read past them to recognise the wrong-password message.
        ArchiveEngine engine(script(QStringLiteral(
            "printf '  0%%\\b\\b\\b\\b    \\b\\b\\b\\bERROR: Wrong password : a.txt\\n'; exit 2")));
        CompressorCommand failing = command();
        failing.password = QStringLiteral("wrong");
        const auto error = thrownBy<EngineError>(
            [&] { engine.session().runSync(failing, engine.session().begin()); });
        QVERIFY(error);
        QCOMPARE(error->kind(), EngineError::Kind::CommandFailed);
        QVERIFY(error->isRecognised());
        // A recognised failure's description is the runner's own message, not the prefix plus the
        // payload.
        QCOMPARE(error->errorDescription(), QStringLiteral("密码不正确。"));
    }

    // The child sees only what the compressor needs: no password handed over in a variable,
    // nothing else of the session, the locale pinned to UTF-8 and the user's time zone.
    void childEnvironment_data() {
        // Rows show that the child gets only LC_ALL=C.UTF-8 and TZ. TZ is the caller's value, or
        // ":/etc/localtime" when it is unset.
        QTest::addColumn<QString>("zone"); // null: TZ unset
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("zone unset")
            << QString() << QByteArray("LC_ALL=C.UTF-8\nTZ=:/etc/localtime\n");
        QTest::newRow("the user's zone")
            << QStringLiteral("Asia/Shanghai") << QByteArray("LC_ALL=C.UTF-8\nTZ=Asia/Shanghai\n");
    }
    void childEnvironment() {
        QFETCH(QString, zone);
        QFETCH(QByteArray, expected);

        const QList<QByteArray> names = {"VONDLE_PASSWORD", "SECRET_X", "LC_ALL", "LANG", "TZ"};
        // Saves each variable, or its absence, so the scope guard can restore the environment
        // exactly, even when a failing QCOMPARE returns early.
        QMap<QByteArray, std::optional<QByteArray>> saved;
        for (const QByteArray& name : names)
            saved.insert(name, qEnvironmentVariableIsSet(name.constData())
                                   ? std::optional(qgetenv(name.constData()))
                                   : std::nullopt);
        const auto restore = qScopeGuard([&] {
            for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
                if (it.value())
                    qputenv(it.key().constData(), *it.value());
                else
                    qunsetenv(it.key().constData());
            }
        });
        // Variables that must not reach the child, set so their absence proves the runner drops
        // them.
        qputenv("VONDLE_PASSWORD", "hunter2");
        qputenv("SECRET_X", "x");
        qputenv("LC_ALL", "de_DE.UTF-8");
        qputenv("LANG", "de_DE.UTF-8");
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone.toUtf8());

        // The shell adds PWD of its own.
        ArchiveEngine engine(script(QStringLiteral("env | grep -v '^PWD=' | sort")));
        const QByteArray seen = engine.session().runSync(command(), engine.session().begin());
        QCOMPARE(seen, expected);
        // The password-like value must not appear anywhere, not even under another name.
        QVERIFY(!seen.contains("hunter2"));
    }

    // Rows trace the sandbox profile. Without a root it is the base rules only. With a root, file
    // writes are allowed under three subpaths: the root as given, its canonical path, and the root
    // with a leading "/var/" turned into "/private/var/".
    void sandboxProfile_data() {
        QTest::addColumn<QString>("root"); // null: no writable root
        QTest::addColumn<QString>("expected");

        const QString base = QStringLiteral(
            "(version 1) (deny default) (deny network*) (allow process*) (allow mach-lookup "
            "(global-name \"*\")) (allow sysctl-read) (allow file-read*)");
        // p1 is the root as given, p2 its canonical form (the given path when that cannot be
        // resolved), and p3 the /private mapping.
        const auto writable = [&](const QString& p1, const QString& p2,
                                  const QString& p3) -> QString {
            return base + QStringLiteral(" (allow file-write* (subpath \"") + p1 +
                   QStringLiteral("\") (subpath \"") + p2 + QStringLiteral("\") (subpath \"") + p3 +
                   QStringLiteral("\"))");
        };
        const QString real = m_dir.filePath(QStringLiteral("real"));
        const QString link = m_dir.filePath(QStringLiteral("link"));
        QDir().mkpath(real);
        QFile::link(real, link);
        const QString canonicalReal = QDir(real).canonicalPath();

        QTest::newRow("no root") << QString() << base;
        QTest::newRow("/var/ root")
            << QString(QStringLiteral("/var/folders/ab"))
            << writable(QStringLiteral("/var/folders/ab"), QStringLiteral("/var/folders/ab"),
                        QStringLiteral("/private/var/folders/ab"));
        // Only the leading "/var/" is mapped, so "/var/var/x" becomes "/private/var/var/x".
        QTest::newRow("/var/ replaced once")
            << QString(QStringLiteral("/var/var/x"))
            << writable(QStringLiteral("/var/var/x"), QStringLiteral("/var/var/x"),
                        QStringLiteral("/private/var/var/x"));
        // The prefix must include the slash, so "/variable/x" stays as it is.
        QTest::newRow("/variable is not /var/")
            << QString(QStringLiteral("/variable/x"))
            << writable(QStringLiteral("/variable/x"), QStringLiteral("/variable/x"),
                        QStringLiteral("/variable/x"));
        // For a link, the canonical entry is the real folder it points to.
        QTest::newRow("resolved link") << link << writable(link, canonicalReal, link);
        // Inside the quoted subpath, a double quote becomes \" and a backslash becomes \\.
        QTest::newRow("quotes and backslashes")
            << QString(QStringLiteral("/tmp/a\"b\\c"))
            << writable(QStringLiteral("/tmp/a\\\"b\\\\c"), QStringLiteral("/tmp/a\\\"b\\\\c"),
                        QStringLiteral("/tmp/a\\\"b\\\\c"));
    }
    void sandboxProfile() {
        QFETCH(QString, root);
        QFETCH(QString, expected);

        QCOMPARE(
            CompressorRunner::sandboxProfile(root.isNull() ? std::nullopt : std::optional(root)),
            expected);
    }

    // Every way a run can end gives back what it opened.
    void noDescriptorLeaks() {
        // Engines are built before the first count, so their own descriptors are not counted.
        ArchiveEngine succeeding(script(QStringLiteral("echo fine")));
        ArchiveEngine failing(script(QStringLiteral("echo broken; exit 2")));
        ArchiveEngine reading(script(QStringLiteral("read -r pw; echo \"$pw\"")));
        ArchiveEngine waiting(script(underWay + QStringLiteral("; sleep 9")));
        ArchiveEngine missing(m_dir.filePath(QStringLiteral("missing")));
        ArchiveEngine flooding(script(QStringLiteral("exec cat /dev/zero")));
        CompressorCommand withPassword = command();
        withPassword.password = QStringLiteral("pw");

        // Each round covers every ending: success, password on stdin, non-zero exit, failed
        // launch, output overflow, cancel before launch and cancel while running.
        const int before = vondle::test::openDescriptorCount();
        // Two rounds, so a descriptor lost on any path changes the count.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(succeeding.session().runSync(command(), succeeding.session().begin()),
                     QByteArray("fine\n"));
            QCOMPARE(reading.session().runSync(withPassword, reading.session().begin()),
                     QByteArray("pw\n"));
            QVERIFY(thrownBy<EngineError>(
                [&] { failing.session().runSync(command(), failing.session().begin()); }));
            QVERIFY(thrownBy<EngineError>(
                [&] { missing.session().runSync(command(), missing.session().begin()); }));
            QVERIFY(thrownBy<EngineError>(
                [&] { flooding.session().runSync(command(), flooding.session().begin()); }));
            const OperationToken cancelledEarly = succeeding.session().begin();
            succeeding.cancel();
            QVERIFY(thrownBy<EngineError>(
                [&] { succeeding.session().runSync(command(), cancelledEarly); }));

            // run.finish() must return an error, so the cancel really ended the run instead of
            // letting it finish.
            BackgroundRun run(waiting, command(), waiting.session().begin());
            QVERIFY(run.waitUntilStarted());
            waiting.cancel();
            QVERIFY(run.finish());
        }
        QCOMPARE(vondle::test::openDescriptorCount(), before);
    }
};

// The moc include supplies the meta-object code for the Q_OBJECT class defined in this .cpp.
QTEST_GUILESS_MAIN(TestCompressorRunner)
#include "tst_compressorrunner.moc"
