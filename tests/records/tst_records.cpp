/*
 * Tests the plain record types: the fixed list of archive formats and work modes with their raw
 * values, the default ArchiveOptions, byte counts as text, and a JobResult's savings line. Each
 * slot builds a value and compares it with exact strings or flags, so any change in wording or
 * rounding shows up here.
 */
#include "records/ArchiveFormat.h"
#include "records/ArchiveOptions.h"
#include "records/ByteCount.h"
#include "records/JobResult.h"
#include "records/WorkMode.h"

#include <QTest>

using namespace vondle;

class TestRecords final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formatsKeepTheirOrderAndCapabilities() {
        // Order is part of the contract: index i lines up with the raws, titles and extensions
        // lists below.
        QCOMPARE(allArchiveFormats.size(), 4u);
        const QStringList raws = {QStringLiteral("sevenZip"), QStringLiteral("zip"),
                                  QStringLiteral("tar"), QStringLiteral("tarGzip")};
        const QStringList titles = {QStringLiteral("7z"), QStringLiteral("ZIP"),
                                    QStringLiteral("TAR"), QStringLiteral("TAR.GZ")};
        const QStringList extensions = {QStringLiteral("7z"), QStringLiteral("zip"),
                                        QStringLiteral("tar"), QStringLiteral("tar.gz")};
        for (std::size_t i = 0; i < allArchiveFormats.size(); ++i) {
            const ArchiveFormat format = allArchiveFormats[i];
            QCOMPARE(rawValue(format), raws[int(i)]);
            QCOMPARE(title(format), titles[int(i)]);
            QCOMPARE(fileExtension(format), extensions[int(i)]);
            // Only the first two, 7z and ZIP, take levels, passwords and volumes; TAR and TAR.GZ
            // take none.
            QCOMPARE(supportsLevels(format), i < 2);
            QCOMPARE(supportsPassword(format), i < 2);
            QCOMPARE(supportsVolumes(format), i < 2);
            // Every raw value must lead back to its own format.
            QCOMPARE(archiveFormatFromRawValue(raws[int(i)]), std::optional(format));
        }
    }

    void rawValuesOnlyNameTheirOwnCase_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("format title, not raw value") << QStringLiteral("7z");
        // Raw values match case-sensitively, so "ZIP" is refused even though "zip" is accepted.
        QTest::newRow("upper case") << QStringLiteral("ZIP");
        QTest::newRow("empty") << QString();
        QTest::newRow("mode title") << QStringLiteral("Compress");
    }
    void rawValuesOnlyNameTheirOwnCase() {
        QFETCH(QString, text);
        QVERIFY(!archiveFormatFromRawValue(text));
        QVERIFY(!workModeFromRawValue(text));
    }

    void workModesRoundTrip() {
        QCOMPARE(allWorkModes.size(), 3u);
        QCOMPARE(rawValue(WorkMode::Compress), QStringLiteral("compress"));
        QCOMPARE(rawValue(WorkMode::Extract), QStringLiteral("extract"));
        QCOMPARE(rawValue(WorkMode::History), QStringLiteral("history"));
        for (WorkMode mode : allWorkModes)
            QCOMPARE(workModeFromRawValue(rawValue(mode)), std::optional(mode));
    }

    // Defaults are ZIP at level 5, no password, no volumes (0 MB) and Mac metadata left out. The
    // last line checks that the five-argument constructor takes them in that order.
    void defaultOptions() {
        const ArchiveOptions options;
        QCOMPARE(options.format, ArchiveFormat::Zip);
        QCOMPARE(options.level, 5);
        QVERIFY(options.password.isEmpty());
        QCOMPARE(options.volumeMB, 0);
        QVERIFY(options.excludeMacMetadata);
        QCOMPARE(ArchiveOptions(ArchiveFormat::Zip, 5, QString(), 0, true), options);
    }

    void byteCounts_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0 字节");
        QTest::newRow("bytes") << qint64(250) << QStringLiteral("250 字节");
        QTest::newRow("just below a kilobyte") << qint64(999) << QStringLiteral("999 字节");
        QTest::newRow("decimal kilobyte") << qint64(1000) << QStringLiteral("1 KB");
        // Units are decimal and rounded: 1,500 is 1.5 KB, and kilobytes show no decimals, so it
        // shows as 2.
        QTest::newRow("kilobytes are whole") << qint64(1500) << QStringLiteral("2 KB");
        // 999,999 bytes rounds to 1,000 KB, which moves up a unit to "1 MB".
        QTest::newRow("rounds up into megabytes") << qint64(999'999) << QStringLiteral("1 MB");
        QTest::newRow("megabytes keep one decimal")
            << qint64(1'550'000) << QStringLiteral("1.6 MB");
        // 2,345,000,000 is 2.345 GB, shown with two decimals as 2.35.
        QTest::newRow("gigabytes keep two") << qint64(2'345'000'000) << QStringLiteral("2.35 GB");
        QTest::newRow("trailing zeros dropped") << qint64(3'000'000'000) << QStringLiteral("3 GB");
        // 16,777,216 bytes is 16.777 decimal MB, giving 16.8, not 16 MiB.
        QTest::newRow("sixteen mebibytes") << qint64(16'777'216) << QStringLiteral("16.8 MB");
        // The largest qint64, about 9.223 × 10^18, must format without overflow.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << QStringLiteral("9.22 EB");
    }
    void byteCounts() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatByteCount(bytes), text);
    }

    void savingsText_data() {
        QTest::addColumn<JobKind>("kind");
        QTest::addColumn<qint64>("input");
        QTest::addColumn<qint64>("output");
        QTest::addColumn<QString>("text");
        const JobKind compress = JobKind::Compress;
        const JobKind extract = JobKind::Extract;
        // Savings are (input − output) / input: (1000 − 250) / 1000 is 75 %, followed by the
        // output size.
        QTest::newRow("three quarters saved")
            << compress << qint64(1000) << qint64(250) << QStringLiteral("节省 75% · 250 字节");
        // 666 / 1000 is 66.6 %, rounded to 67.
        QTest::newRow("rounded to nearest")
            << compress << qint64(1000) << qint64(334) << QStringLiteral("节省 67% · 334 字节");
        QTest::newRow("same size saves 0")
            << compress << qint64(1000) << qint64(1000) << QStringLiteral("节省 0% · 1 KB");
        // A larger archive shows a plain completion text instead of a negative percentage.
        QTest::newRow("bigger archive never negative")
            << compress << qint64(1000) << qint64(1200) << QStringLiteral("已完成 · 1 KB");
        QTest::newRow("extraction shows the size")
            << extract << qint64(1000) << qint64(5000) << QStringLiteral("5 KB");
        // With no input bytes there is no percentage, only the output size, so no division by
        // zero.
        QTest::newRow("no input bytes")
            << compress << qint64(0) << qint64(120) << QStringLiteral("120 字节");
    }
    void savingsText() {
        QFETCH(JobKind, kind);
        QFETCH(qint64, input);
        QFETCH(qint64, output);
        QFETCH(QString, text);
        JobResult result;
        result.kind = kind;
        result.inputBytes = input;
        result.outputBytes = output;
        QCOMPARE(result.savingsText(), text);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
