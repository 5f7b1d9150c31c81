#include "common/EngineTestSupport.h"
#include "common/TestSupport.h"
#include "engine/ArchiveEngine.h"
#include "engine/EngineError.h"
#include "engine/files/UniqueFd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

using namespace vondle;
using vondle::test::outcomeOf;

namespace {

// A fake compressor plays both sides: its first argument says which.
QString fakeBody(const QString& reader, const QString& writer) {
    return QStringLiteral("case \"$1\" in\nreader) %1 ;;\nwriter) %2 ;;\nesac").arg(reader, writer);
}

CompressorCommand side(const QString& which) {
    CompressorCommand command;
    command.arguments = QStringList{which};
    return command;
}

// The judge of the reader's output: a listing that says REFUSE is refused.
void judge(const QByteArray& output, CompressorPair::Writer&) {
    if (output.contains("REFUSE"))
        throw EngineError::invalidInput(QStringLiteral("拒绝"));
}

} // namespace

// A reader and a writer side by side: the reader's verdict counts first, and a refusal or a
// failure of either ends the other without waiting for it.
class TestCompressorPair final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_scripts = 0;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void outcome_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("outcome"); // the writer's output, or the failure

        QTest::newRow("both succeed")
            << QStringLiteral("echo listed") << QStringLiteral("echo written")
            << QStringLiteral("written\n");
        QTest::newRow("refused while the writer still writes")
            << QStringLiteral("echo REFUSE") << QStringLiteral("sleep 30")
            << QStringLiteral("invalidInput: 拒绝");
        QTest::newRow("refusal counts over the writer's earlier failure")
            << QStringLiteral("sleep 0.3; echo REFUSE")
            << QStringLiteral("echo 'ERROR: Data Error'; exit 2")
            << QStringLiteral("invalidInput: 拒绝");
        QTest::newRow("the writer's failure once the reader passed")
            << QStringLiteral("sleep 0.3; echo listed")
            << QStringLiteral("echo 'ERROR: Data Error'; exit 2")
            << QStringLiteral("commandFailed: 压缩包已损坏，或不是支持的格式。");
        QTest::newRow("reader fails while the writer still writes")
            << QStringLiteral("echo 'ERROR: Data Error'; exit 2") << QStringLiteral("sleep 30")
            << QStringLiteral("reader commandFailed: 压缩包已损坏，或不是支持的格式。");
        QTest::newRow("reader killed")
            << QStringLiteral("kill -KILL $$") << QStringLiteral("echo written")
            << QStringLiteral("reader commandFailed: 压缩器失败：");
    }
    void outcome() {
        QFETCH(QString, reader);
        QFETCH(QString, writer);
        QFETCH(QString, outcome);

        ArchiveEngine engine(
            vondle::test::writeScript(m_dir.filePath(QStringLiteral("fake-%1.sh").arg(++m_scripts)),
                                      fakeBody(reader, writer)));
        QByteArray output;
        QString got;
        QElapsedTimer timer;
        timer.start();
        try {
            got = outcomeOf([&] {
                output = engine.session().runBeside(side(QStringLiteral("reader")),
                                                    side(QStringLiteral("writer")),
                                                    engine.session().begin(), judge);
            });
        } catch (const CompressorPair::ReaderFailed& failed) {
            got = QStringLiteral("reader ") + outcomeOf([&] { throw failed.error; });
        }
        QCOMPARE(got == QStringLiteral("ok") ? QString::fromUtf8(output) : got, outcome);
        // A child ended by the other's verdict is never waited for, and none is left.
        QVERIFY(timer.elapsed() < 10'000);
        QCOMPARE(vondle::test::childProcessesOf(QCoreApplication::applicationPid()),
                 QList<qint64>());
    }

    // The engine's cancel ends both, whichever is still running. Each child says it has started
    // on a pipe of the test's, which the cancel waits for.
    void cancelEndsBoth() {
        const QString startedPipe = m_dir.filePath(QStringLiteral("started"));
        QCOMPARE(::mkfifo(QFile::encodeName(startedPipe).constData(), 0600), 0);
        // Held open for reading and writing, so that neither side ever blocks on opening it.
        const UniqueFd started(
            ::open(QFile::encodeName(startedPipe).constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
        QVERIFY(started);
        const QString announce = QStringLiteral("echo %1 > '%2'; sleep 30");
        ArchiveEngine engine(vondle::test::writeScript(
            m_dir.filePath(QStringLiteral("fake-endless.sh")),
            fakeBody(announce.arg(QStringLiteral("reader"), startedPipe),
                     announce.arg(QStringLiteral("writer"), startedPipe))));
        CompressorCommand reader = side(QStringLiteral("reader"));
        CompressorCommand writer = side(QStringLiteral("writer"));
        reader.writableRoot = writer.writableRoot = m_dir.path();
        const OperationToken operation = engine.session().begin();
        QElapsedTimer timer;
        timer.start();
        std::jthread canceller([&](std::stop_token stop) {
            QByteArray heard;
            while (heard.count('\n') < 2 && vondle::test::waitReadable(started.get(), stop)) {
                char line[64];
                const ssize_t got = ::read(started.get(), line, sizeof line);
                if (got > 0)
                    heard.append(line, got);
            }
            if (!stop.stop_requested())
                engine.cancel();
        });
        const QString got =
            outcomeOf([&] { engine.session().runBeside(reader, writer, operation, judge); });
        canceller.request_stop();
        canceller.join();
        QCOMPARE(got, QStringLiteral("cancelled"));
        QVERIFY(timer.elapsed() < 10'000);
        QCOMPARE(vondle::test::childProcessesOf(QCoreApplication::applicationPid()),
                 QList<qint64>());
    }
};

QTEST_GUILESS_MAIN(TestCompressorPair)
#include "tst_compressorpair.moc"
