/*
 * Tests of the engine's piped run, where the source's standard output feeds one or more sinks and
 * each sink's output comes back. Every test writes a fake shell script that plays either end by
 * its first argument, and hands its path to an ArchiveEngine as the compressor. outcomeOf turns a
 * run into "ok" or a failure text, which the data rows compare against. Beyond how the two
 * statuses combine, the tests cover per-end confinement and password input, stopping by cancel or
 * by a signal, a cancel before launch, a tee to two sinks, a check that ends every child, and
 * descriptor counts.
 */
#include "common/EngineTestSupport.h"
#include "common/TestSupport.h"
#include "engine/ArchiveEngine.h"
#include "engine/EngineError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <future>

using namespace vondle;
using vondle::test::outcomeOf;
using vondle::test::thrownBy;

namespace {

// A fake compressor plays both ends: its first argument says which. The source's percentage goes
// to standard error, as "-bsp2" sends it, because its standard output is the stream.
QString fakeBody(const QString& source, const QString& sink) {
    // The two-argument arg replaces %1 and %2 in one pass, so percent signs inside the snippets,
    // such as ' 50%', are not scanned again.
    return QStringLiteral("case \"$1\" in\nsource) %1 ;;\nsink) %2 ;;\nesac").arg(source, sink);
}

// The extra arguments become $2, $3 and so on in the script. Every other field of the command
// keeps its default.
CompressorCommand end(const QString& which, const QStringList& more = {}) {
    CompressorCommand command;
    command.arguments = QStringList{which} + more;
    return command;
}

// One source and one sink: the sink's output.
QByteArray piped(ArchiveEngine& engine, const CompressorCommand& source,
                 const CompressorCommand& sink, const OperationToken& operation) {
    // runPiped gives one output per sink, in the order of the sinks, as the tee test shows with
    // two. With a single sink, first() is its output.
    return engine.session().runPiped(source, {sink}, operation).first();
}

} // namespace

// Runs each pipeline against a fake compressor and checks the result, the time taken, the files
// written, and the processes and descriptors left behind.
class TestCompressorPipeline final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Numbers each script, so every data row gets its own file.
    int m_scripts = 0;

    // Writes the script and returns its path, which becomes the engine's compressor program.
    QString fake(const QString& source, const QString& sink) {
        return vondle::test::writeScript(
            m_dir.filePath(QStringLiteral("fake-%1.sh").arg(++m_scripts)), fakeBody(source, sink));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // How the two statuses make one outcome. Whatever the sink made of it, a source that broke
    // down fails the run; a source that only lost its reader leaves the verdict to the sink.
    void outcome_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("sink");
        QTest::addColumn<QString>("outcome"); // the sink's output, or the failure

        // The percentage goes to standard error, so only the streamed lines and the sink's "end"
        // reach the output.
        QTest::newRow("the stream passes whole")
            << QStringLiteral("printf 'one\\ntwo\\n'; echo ' 50%' >&2")
            << QStringLiteral("cat; echo end") << QStringLiteral("one\ntwo\nend\n");
        // The sink exits 0 on an empty stream, yet the killed source alone fails the run.
        QTest::newRow("killed source, sink content with nothing")
            << QStringLiteral("kill -KILL $$") << QStringLiteral("x=$(cat); echo empty")
            << QStringLiteral("commandFailed: 压缩器失败：");
        // Here the source wrote everything before it failed, and its error line is carried in the
        // message.
        QTest::newRow("source fails after the whole stream")
            << QStringLiteral("printf data; echo 'ERROR: trailing bytes' >&2; exit 2")
            << QStringLiteral("x=$(cat); echo listed")
            << QStringLiteral("commandFailed: 压缩器失败：ERROR: trailing bytes");
        // The same exit with a "Data Error" line gives the corrupt-archive text, not the generic
        // prefix. The sleeping sink is ended rather than waited for.
        QTest::newRow("source fails while the sink still reads")
            << QStringLiteral("printf data; echo 'ERROR: Data Error' >&2; exit 2")
            << QStringLiteral("sleep 30")
            << QStringLiteral("commandFailed: 压缩包已损坏，或不是支持的格式。");
        // The sink reads 10 bytes and fails. The endless source then only loses its reader, so the
        // sink's failure is the verdict.
        QTest::newRow("sink refuses the stream, endless source")
            << QStringLiteral("exec cat /dev/zero")
            << QStringLiteral("head -c 10 | x=$(cat); echo 'ERROR: not tar'; exit 2")
            << QStringLiteral("commandFailed: 压缩器失败：ERROR: not tar");
        // A killed sink fails the run even though its source succeeded.
        QTest::newRow("sink killed")
            << QStringLiteral("printf data") << QStringLiteral("x=$(cat); kill -KILL $$")
            << QStringLiteral("commandFailed: 压缩器失败：");
        // The sink exits before the source writes; the source's later write to a closed pipe
        // counts only as a lost reader.
        QTest::newRow("sink done before its source wrote all")
            << QStringLiteral("sleep 0.3; echo more") << QStringLiteral("echo done")
            << QStringLiteral("done\n");
    }
    void outcome() {
        QFETCH(QString, source);
        QFETCH(QString, sink);
        QFETCH(QString, outcome);

        ArchiveEngine engine(fake(source, sink));
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        // A failure is caught as its text; success leaves "ok" with the output filled in.
        const QString got = outcomeOf([&] {
            output = piped(engine, end(QStringLiteral("source")), end(QStringLiteral("sink")),
                           engine.session().begin());
        });
        QCOMPARE(got == QStringLiteral("ok") ? QString::fromUtf8(output) : got, outcome);
        // A child ended by the other's end is never waited for.
        QVERIFY(timer.elapsed() < 10'000);
    }

    // Each end is confined on its own: the source writes only below its root, the sink only
    // below its own; the password reaches the source alone, and the sink reads only the stream.
    void eachEndKeepsItsOwnConfinementAndInput() {
        QTemporaryDir roots;
        const QString sourceRoot = roots.filePath(QStringLiteral("source"));
        const QString sinkRoot = roots.filePath(QStringLiteral("sink"));
        QVERIFY(QDir().mkpath(sourceRoot) && QDir().mkpath(sinkRoot));
        // $%1 picks the root argument ($2 is the source's, $3 the sink's). The file name is echoed
        // only if touch succeeds, and 2>&- keeps a refused touch silent.
        const QString attempt = QStringLiteral("if touch \"$%1/%2\" 2>&-; then echo %2; fi; ");
        // The source reads the password line from its standard input and stores it with a '|'
        // marker. Its echoes go to standard output, which is the stream.
        const QString source = QStringLiteral("read -r pw; printf '%s|' \"$pw\" > \"$2/pw\"; ") +
                               attempt.arg(QStringLiteral("2"), QStringLiteral("source-own")) +
                               attempt.arg(QStringLiteral("3"), QStringLiteral("source-other"));
        // The sink saves the stream in its own root. Its own echoes become the run's output.
        const QString sink = QStringLiteral("cat > \"$3/stream\"; ") +
                             attempt.arg(QStringLiteral("3"), QStringLiteral("sink-own")) +
                             attempt.arg(QStringLiteral("2"), QStringLiteral("sink-other"));
        ArchiveEngine engine(fake(source, sink));
        CompressorCommand first = end(QStringLiteral("source"), {sourceRoot, sinkRoot});
        first.writableRoot = sourceRoot;
        first.password = QStringLiteral("only for the source");
        CompressorCommand second = end(QStringLiteral("sink"), {sourceRoot, sinkRoot});
        second.writableRoot = sinkRoot;

        // Only sink-own appears: the sink could not write below the source's root.
        QCOMPARE(piped(engine, first, second, engine.session().begin()), QByteArray("sink-own\n"));
        // The password arrived as one whole line on the source's input, nothing more.
        QCOMPARE(vondle::test::readFile(sourceRoot + QStringLiteral("/pw")),
                 QByteArray("only for the source|"));
        // The stream holds only source-own, so the source could not write below the sink's root,
        // and no password reached the sink.
        QCOMPARE(vondle::test::readFile(sinkRoot + QStringLiteral("/stream")),
                 QByteArray("source-own\n"));
        // Neither root holds a file from the other end's attempt.
        QCOMPARE(vondle::test::folderNames(sourceRoot),
                 (QStringList{QStringLiteral("pw"), QStringLiteral("source-own")}));
        QCOMPARE(vondle::test::folderNames(sinkRoot),
                 (QStringList{QStringLiteral("sink-own"), QStringLiteral("stream")}));
    }

    // A cancel ends both children and what they started, a stubborn one 0.5 s later; the
    // watchdog's signal to the running child reaches both as well.
    void stopEndsBoth_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("sink");
        QTest::addColumn<bool>("byWatchdog");
        QTest::addColumn<QString>("outcome");

        // The background sleep's odd duration lets the test find it among processes by argument.
        // The ' 1%' line fires the progress callback, signalling that the source runs.
        const QString waiting = QStringLiteral("sleep %1 & echo ' 1%' >&2; wait");
        QTest::newRow("cancel") << waiting.arg(QStringLiteral("9.31"))
                                << QStringLiteral("sleep 9.32 & x=$(cat); wait") << false
                                << QStringLiteral("cancelled");
        // Ignoring SIGTERM leaves only the later, stronger signal to end both.
        QTest::newRow("cancel, both ignore SIGTERM")
            << QStringLiteral("trap '' TERM; ") + waiting.arg(QStringLiteral("9.31"))
            << QStringLiteral("trap '' TERM; sleep 9.32 & x=$(cat); wait") << false
            << QStringLiteral("cancelled");
        // A signal from the watchdog is a failure, not a cancel.
        QTest::newRow("watchdog's kill")
            << waiting.arg(QStringLiteral("9.31")) << QStringLiteral("sleep 9.32 & x=$(cat); wait")
            << true << QStringLiteral("commandFailed: 压缩器失败：");
    }
    void stopEndsBoth() {
        QFETCH(QString, source);
        QFETCH(QString, sink);
        QFETCH(bool, byWatchdog);
        QFETCH(QString, outcome);

        ArchiveEngine engine(fake(source, sink));
        std::promise<void> started;
        std::atomic<bool> once = false;
        CompressorCommand first = end(QStringLiteral("source"));
        // Progress can be reported more than once, and a second set_value would throw, so the
        // exchange lets only the first report set it.
        first.progress = [&](const ArchiveProgress&) {
            if (!once.exchange(true))
                started.set_value();
        };
        const OperationToken operation = engine.session().begin();
        // The piped run blocks until its children end, so it runs on another thread while this one
        // stops it.
        auto run = std::async(std::launch::async, [&] {
            return outcomeOf([&] { piped(engine, first, end(QStringLiteral("sink")), operation); });
        });
        QCOMPARE(started.get_future().wait_for(std::chrono::seconds(10)),
                 std::future_status::ready);
        // Waiting until both background sleeps exist makes the later check prove they were ended,
        // not merely never started.
        QTRY_VERIFY(test::processWithArgumentExists("9.31") &&
                    test::processWithArgumentExists("9.32"));
        if (byWatchdog)
            engine.session().signalRunningChild(SIGKILL);
        else
            engine.cancel();
        // Five seconds covers the 0.5 s wait before a stubborn child is forced.
        QCOMPARE(run.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        QCOMPARE(run.get(), outcome);
        QTRY_VERIFY(!test::processWithArgumentExists("9.31") &&
                    !test::processWithArgumentExists("9.32"));
    }

    void cancelledBeforeLaunchStartsNothing() {
        QTemporaryDir root;
        ArchiveEngine engine(
            fake(QStringLiteral("touch \"$2/source\""), QStringLiteral("touch \"$2/sink\"")));
        const OperationToken operation = engine.session().begin();
        engine.cancel();
        // The root is both $2 and the writable root, so a launched end would leave its file there.
        // The empty folder shows that none launched.
        CompressorCommand first = end(QStringLiteral("source"), {root.path()});
        first.writableRoot = root.path();
        CompressorCommand second = end(QStringLiteral("sink"), {root.path()});
        second.writableRoot = root.path();
        QCOMPARE(outcomeOf([&] { piped(engine, first, second, operation); }),
                 QStringLiteral("cancelled"));
        QCOMPARE(vondle::test::folderNames(root.path()), QStringList());
    }

    // Two sinks read the same whole stream, however unevenly they read it.
    void teeGivesBothSinksTheWholeStream() {
        // Thirty million bytes is far more than a pipe holds. The expected checksum comes from
        // running the same stream directly.
        const QString stream = QStringLiteral("yes 'one line of the stream' | head -c 30000000");
        const QByteArray expected =
            vondle::test::runProcess(QStringLiteral("/bin/sh"),
                                     {QStringLiteral("-c"), stream + QStringLiteral(" | cksum")})
                .output;
        // Only the sink given "slow" sleeps before reading, so the two read unevenly.
        ArchiveEngine engine(fake(stream, QStringLiteral("[ \"$2\" = slow ] && sleep 0.5; cksum")));
        const QList<QByteArray> outputs =
            engine.session().runPiped(end(QStringLiteral("source")),
                                      {end(QStringLiteral("sink"), {QStringLiteral("slow")}),
                                       end(QStringLiteral("sink"), {QStringLiteral("fast")})},
                                      engine.session().begin());
        // Equal checksums show that each sink saw every byte, in order.
        QCOMPARE(outputs, (QList<QByteArray>{expected, expected}));
    }

    // With two sinks, the failure of one, or a check refusing what one of them said, ends the
    // other and the source at once.
    void teeEndsEveryChildOnAFailure_data() {
        QTest::addColumn<QString>("sink");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("outcome");

        // The quick sink fails at once; the slow one and the source keep background sleeps (9.41,
        // 9.42) that must also end.
        QTest::newRow("first sink fails")
            << QStringLiteral("[ \"$2\" = quick ] && { echo 'ERROR: no'; exit 2; }; "
                              "sleep 9.41 & x=$(cat); wait")
            << false << QStringLiteral("commandFailed: 压缩器失败：ERROR: no");
        // The quick sink exits 0, but the check refuses what it printed.
        QTest::newRow("check refuses the first sink's output")
            << QStringLiteral("[ \"$2\" = quick ] && { echo 'a/../../b'; exit 0; }; "
                              "sleep 9.41 & x=$(cat); wait")
            << true << QStringLiteral("invalidInput: refused");
    }
    void teeEndsEveryChildOnAFailure() {
        QFETCH(QString, sink);
        QFETCH(bool, refuse);
        QFETCH(QString, outcome);

        ArchiveEngine engine(fake(QStringLiteral("sleep 9.42 & exec cat /dev/zero"), sink));
        QStringList checked;
        // Receives the sink's index and its output, and throws to refuse.
        const auto accept = [&](qsizetype sinkIndex, const QByteArray& output) {
            checked << QString::number(sinkIndex) + QLatin1Char(':') +
                           QString::fromUtf8(output.trimmed());
            if (refuse)
                throw EngineError::invalidInput(QStringLiteral("refused"));
        };
        QElapsedTimer timer;
        timer.start();
        const QString got = outcomeOf([&] {
            engine.session().runPiped(end(QStringLiteral("source")),
                                      {end(QStringLiteral("sink"), {QStringLiteral("quick")}),
                                       end(QStringLiteral("sink"), {QStringLiteral("slow")})},
                                      engine.session().begin(), {accept, {}, {}});
        });
        QCOMPARE(got, outcome);
        // The slow sink never finishes, so only sink 0 is checked, and only when it succeeded.
        QCOMPARE(checked, refuse ? QStringList{QStringLiteral("0:a/../../b")} : QStringList());
        QVERIFY(timer.elapsed() < 5000);
        // Any surviving background sleep shows a child or grandchild left running.
        for (const QByteArray argument : {"9.41", "9.42"})
            QTRY_VERIFY(!test::processWithArgumentExists(argument));
    }

    // Every way a pipeline can end gives back what it opened.
    void noDescriptorLeaks() {
        ArchiveEngine passing(fake(QStringLiteral("echo data"), QStringLiteral("cat")));
        ArchiveEngine sourceKilled(fake(QStringLiteral("kill -KILL $$"), QStringLiteral("cat")));
        // The flooding source writes endlessly to standard error and nothing to the stream.
        ArchiveEngine flooding(
            fake(QStringLiteral("exec cat /dev/zero >&2"), QStringLiteral("cat")));
        // No script is written at this path, so launching fails.
        ArchiveEngine missing(m_dir.filePath(QStringLiteral("missing")));
        // Two rounds of every ending run after this count, so any descriptor left open per run
        // raises the count compared at the end.
        const int before = vondle::test::openDescriptorCount();
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(piped(passing, end(QStringLiteral("source")), end(QStringLiteral("sink")),
                           passing.session().begin()),
                     QByteArray("data\n"));
            for (ArchiveEngine* engine : {&sourceKilled, &flooding, &missing})
                QVERIFY(thrownBy<EngineError>([&] {
                    piped(*engine, end(QStringLiteral("source")), end(QStringLiteral("sink")),
                          engine->session().begin());
                }));
        }
        QCOMPARE(vondle::test::openDescriptorCount(), before);
    }
};

QTEST_GUILESS_MAIN(TestCompressorPipeline)
#include "tst_compressorpipeline.moc"
