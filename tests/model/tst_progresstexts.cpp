/*
 * Checks the Chinese texts that ProgressTexts builds for a run's speed, its time left and a
 * finished duration. Table rows feed an ArchiveProgress or a number of seconds in and compare the
 * exact string. The cases cover missing, zero, NaN and huge inputs, each of which must fall back
 * to a placeholder or zero rather than print a number.
 */
#include "model/AppModel.h"
#include "records/ArchiveProgress.h"
#include "records/ProgressTexts.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

using namespace vondle;

// The words a run's progress and duration are shown in: estimates only once they mean
// something, and never a number that is not one.
class TestProgressTexts final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void progressTexts_data() {
        // An empty optional stands for a value the run has not produced yet.
        QTest::addColumn<std::optional<double>>("rate");
        QTest::addColumn<std::optional<double>>("remaining");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("left");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("nothing yet") << std::optional<double>() << std::optional<double>()
                                     << QStringLiteral("计算中") << QStringLiteral("计算中");
        // A zero rate gives the placeholder, but 0.4 seconds left gives its own near-finished
        // text.
        QTest::newRow("zero rate, under a second")
            << std::optional(0.0) << std::optional(0.4) << QStringLiteral("计算中")
            << QStringLiteral("即将完成");
        // 12,500,000 bytes/s reads "12.5 MB/s". 3,725 seconds is 1 h 2 min 5 s, and above an hour
        // the seconds are dropped.
        QTest::newRow("hours") << std::optional(12'500'000.0) << std::optional(3725.0)
                               << QStringLiteral("约 12.5 MB/s")
                               << QStringLiteral("约 1 小时 2 分");
        // A rate under 1,000 stays in bytes; 125 seconds is 2 min 5 s.
        QTest::newRow("minutes") << std::optional(999.0) << std::optional(125.0)
                                 << QStringLiteral("约 999 字节/s")
                                 << QStringLiteral("约 2 分 5 秒");
        QTest::newRow("not a number") << std::optional(nan) << std::optional(nan)
                                      << QStringLiteral("计算中") << QStringLiteral("计算中");
        // 31,536,000 seconds is one 365-day year; at that point the estimate gives way to the
        // placeholder.
        QTest::newRow("a year or more") << std::optional(1e19) << std::optional(31'536'000.0)
                                        << QStringLiteral("计算中") << QStringLiteral("计算中");
    }

    void progressTexts() {
        QFETCH(std::optional<double>, rate);
        QFETCH(std::optional<double>, remaining);
        QFETCH(QString, speed);
        QFETCH(QString, left);
        ArchiveProgress activity;
        activity.bytesPerSecond = rate;
        activity.estimatedSecondsRemaining = remaining;
        QCOMPARE(ProgressTexts::speedText(activity), speed);
        QCOMPARE(ProgressTexts::remainingText(activity), left);
    }

    void durationTexts_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // 45.9 seconds shows as 45: seconds are truncated.
        QTest::newRow("seconds, cut not rounded") << 45.9 << QStringLiteral("45 秒");
        QTest::newRow("minutes") << 125.0 << QStringLiteral("2 分 5 秒");
        QTest::newRow("hours") << 3660.0 << QStringLiteral("1 小时 1 分");
        // Negative and NaN durations both fall back to zero seconds.
        QTest::newRow("negative") << -3.0 << QStringLiteral("0 秒");
        QTest::newRow("not a number") << std::nan("") << QStringLiteral("0 秒");
        // 1e12 seconds is capped at 8,760 hours, which is 31,536,000 seconds, a year.
        QTest::newRow("beyond a year") << 1e12 << QStringLiteral("8760 小时 0 分");
    }
    void durationTexts() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(ProgressTexts::durationText(seconds), text);
    }
};

QTEST_GUILESS_MAIN(TestProgressTexts)
#include "tst_progresstexts.moc"
