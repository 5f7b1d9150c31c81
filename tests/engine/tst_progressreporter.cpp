/*
 * Feeds a ProgressReporter timed chunks of a compressor's percentage output and checks which
 * snapshots it sends and what they carry. Each data row gives its chunks with the millisecond each
 * one arrives at, an optional byte total, and the expected snapshots written by describe. Before
 * each consume call the test moves a clock that the reporter reads through a callback. The sink
 * records every snapshot under the index of the step that produced it.
 */
#include "engine/runner/ProgressReporter.h"

#include <QTest>

using namespace vondle;

namespace {

// Milliseconds after the reporter was made, and the chunk of output that arrives then.
using Steps = QList<QPair<int, QByteArray>>;

constexpr qint64 noTotal = -1;
// Any clock reading but 0, which the reporter takes to mean "nothing sent yet".
constexpr quint64 startNanoseconds = 7'000'000'000;

// "@step fraction [done/total [rate/s [left s]]]": the step at which a snapshot arrived and what
// it carried.
QString describe(int step, const ArchiveProgress& progress) {
    QString text = QLatin1Char('@') + QString::number(step) + QLatin1Char(' ') +
                   (progress.fraction ? QString::number(*progress.fraction) : QStringLiteral("-"));
    // Each later part is printed only if its field is set, so an expected line also says which
    // fields must be empty: '@0 0 0/1000 0/s' has no time left.
    if (progress.completedBytes)
        text += QLatin1Char(' ') + QString::number(*progress.completedBytes) + QLatin1Char('/') +
                QString::number(progress.totalBytes.value_or(-1));
    if (progress.bytesPerSecond)
        text += QLatin1Char(' ') + QString::number(*progress.bytesPerSecond) + QStringLiteral("/s");
    if (progress.estimatedSecondsRemaining)
        text += QLatin1Char(' ') + QString::number(*progress.estimatedSecondsRemaining) +
                QLatin1Char('s');
    return text;
}

QStringList reports(std::initializer_list<const char*> texts) {
    QStringList result;
    for (const char* text : texts)
        result << QString::fromLatin1(text);
    return result;
}

} // namespace

class TestProgressReporter final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reportsPercentages_data() {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QStringList>("expected");

        // What a line must look like.
        QTest::newRow("first report may be 0%") << Steps{{0, "0%"}} << noTotal << reports({"@0 0"});
        QTest::newRow("first report may be 99%")
            << Steps{{0, " 99%\n"}} << noTotal << reports({"@0 0.99"});
        QTest::newRow("spaces, percentage and a name")
            << Steps{{0, "  42% + docs/a.txt\n"}} << noTotal << reports({"@0 0.42"});
        // A line reading 100% is never sent and does not count as a report: the 7% that follows
        // only 10 ms later still goes out as the first snapshot.
        QTest::newRow("100% never")
            << Steps{{0, "100%\n"}, {10, " 7%\n"}} << noTotal << reports({"@1 0.07"});
        QTest::newRow("100% after progress")
            << Steps{{0, "90%"}, {300, "\r100%\n"}} << noTotal << reports({"@0 0.9"});
        QTest::newRow("four digits") << Steps{{0, "1000%\n0042%\n"}} << noTotal << reports({});
        QTest::newRow("letters before the digits")
            << Steps{{0, "a42%\nTesting 42%\n"}} << noTotal << reports({});
        QTest::newRow("space before the percent sign")
            << Steps{{0, "42 %\n"}} << noTotal << reports({});
        // The literal is split so that the hex escape \x01 does not take the 2 as a further digit;
        // the tab and \x01 are dropped, leaving 42%.
        QTest::newRow("control bytes dropped") << Steps{{0, "\t4\x01"
                                                            "2%"}}
                                               << noTotal << reports({"@0 0.42"});

        // How lines are put together from chunks.
        QTest::newRow("split across chunks")
            << Steps{{0, "  4"}, {10, "2%"}} << noTotal << reports({"@1 0.42"});
        QTest::newRow("redrawn with backspaces in one chunk")
            << Steps{{0, "5%\b\b12%"}} << noTotal << reports({"@0 0.12"});
        // The three backspaces undo ' 5%' from the first chunk, so an unfinished line is kept
        // across chunks; it was already reported at step 0.
        QTest::newRow("redrawn in the next chunk")
            << Steps{{0, " 5%"}, {300, "\b\b\b 9%"}} << noTotal << reports({"@0 0.05", "@1 0.09"});
        QTest::newRow("backspaces beyond the line start")
            << Steps{{0, "\b\b\b7%"}} << noTotal << reports({"@0 0.07"});
        // At 300 ms 20% goes out. The open 30% after it is held back at that same moment and goes
        // out as step 2 when the lone line feed arrives at 600 ms.
        QTest::newRow("carriage return and line feed end lines")
            << Steps{{0, "10%\r"}, {300, "20%\n30%"}, {600, "\n"}} << noTotal
            << reports({"@0 0.1", "@1 0.2", "@2 0.3"});

        // When a snapshot is sent.
        QTest::newRow("a quarter second between reports")
            << Steps{{0, "10%\n"}, {100, "20%\n"}, {249, "30%\n"}, {250, "30%\n"}, {400, "40%\n"}}
            << noTotal << reports({"@0 0.1", "@3 0.3"});
        // After 50% has gone, a lower 40% and an equal 50% are dropped, however much time has
        // passed.
        QTest::newRow("only forward")
            << Steps{{0, "50%\n"}, {500, "40%\n"}, {1000, "50%\n"}, {1500, "51%\n"}} << noTotal
            << reports({"@0 0.5", "@3 0.51"});

        // What a snapshot carries.
        QTest::newRow("no total: fraction only")
            << Steps{{2000, "50%"}} << noTotal << reports({"@0 0.5"});
        QTest::newRow("first second: bytes but no speed")
            << Steps{{999, "42%"}} << qint64(1000) << reports({"@0 0.42 420/1000"});
        // At 2000 ms, 500 bytes done give 500 / 2 s = 250/s, and the 500 bytes left take 500 / 250
        // = 2 s.
        QTest::newRow("after one second: speed and time left")
            << Steps{{0, "10%\n"}, {2000, "50%\n"}} << qint64(1000)
            << reports({"@0 0.1 100/1000", "@1 0.5 500/1000 250/s 2s"});
        // Time counts from when the reporter was made, not from its first chunk: 200 bytes in 1 s
        // is 200/s, and the 800 left take 4 s.
        QTest::newRow("exactly one second")
            << Steps{{1000, "20%"}} << qint64(1000) << reports({"@0 0.2 200/1000 200/s 4s"});
        QTest::newRow("nothing done yet: no time left")
            << Steps{{1500, "0%"}} << qint64(1000) << reports({"@0 0 0/1000 0/s"});
        // 0.33 × 999 = 329.67 is cut to 329.
        QTest::newRow("bytes truncated")
            << Steps{{0, "33%"}} << qint64(999) << reports({"@0 0.33 329/999"});
    }
    void reportsPercentages() {
        QFETCH(Steps, steps);
        QFETCH(qint64, total);
        QFETCH(QStringList, expected);

        const QString phase = QStringLiteral("正在压缩");
        const std::optional<qint64> totalBytes =
            total == noTotal ? std::nullopt : std::optional(total);
        quint64 now = startNanoseconds;
        int step = 0;
        QList<ArchiveProgress> snapshots;
        QStringList seen;
        // now and step are captured by reference. The clock returns whatever now holds, and the
        // sink labels each snapshot with the step being consumed.
        ProgressReporter reporter(
            phase, totalBytes,
            [&](const ArchiveProgress& progress) {
                snapshots << progress;
                seen << describe(step, progress);
            },
            [&] { return now; });
        for (; step < steps.size(); ++step) {
            // The time is set before consume because that is when the reporter reads the clock.
            now = startNanoseconds + quint64(steps[step].first) * 1'000'000;
            reporter.consume(steps[step].second);
        }

        QCOMPARE(seen, expected);
        for (const ArchiveProgress& progress : snapshots) {
            QCOMPARE(progress.phase, phase);
            QCOMPARE(progress.totalBytes, totalBytes);
        }
    }
};

QTEST_GUILESS_MAIN(TestProgressReporter)
#include "tst_progressreporter.moc"
