/*
 * Checks DiskSpace's arithmetic and refusals. requiredSpace adds a 16 MiB reserve to the declared
 * bytes times a multiplier, saturating instead of overflowing. checkCapacity compares a known or
 * unknown free size against a need and throws an EngineError whose payload states the need. A case
 * on a real tmpfs ties availableCapacity and ensureCapacity to an actual volume, and it skips
 * unless it can mount one, which needs root.
 */
#include "common/TestSupport.h"
#include "engine/EngineError.h"
#include "engine/files/DiskSpace.h"
#include "engine/files/FileError.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace vondle;
using namespace vondle::test;

namespace {

// 16 MiB, that is 16,777,216 bytes, added to every nonzero need. It also sizes the tmpfs, so that
// free space equals it exactly.
constexpr qint64 reserve = 16 * 1024 * 1024;
// Marks a row whose available space is unknown; such rows pass std::nullopt, not -1.
constexpr qint64 unknown = -1;

} // namespace

// The space a run demands before it writes: the declared bytes and the reserve, saturating, and
// the refusal in the user's words.
class TestDiskSpace final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requiredSpace_data() {
        QTest::addColumn<qint64>("declared");
        QTest::addColumn<qint64>("multiplier");
        QTest::addColumn<qint64>("expected");

        const qint64 largest = std::numeric_limits<qint64>::max();
        QTest::newRow("nothing") << qint64(0) << qint64(1) << qint64(0);
        // A need of zero or less yields 0, not the reserve: the reserve is added only when there
        // is something to write.
        QTest::newRow("negative") << qint64(-5) << qint64(2) << qint64(0);
        QTest::newRow("one byte") << qint64(1) << qint64(1) << reserve + 1;
        QTest::newRow("multiplier 0 counts as 1") << qint64(1) << qint64(0) << reserve + 1;
        QTest::newRow("negative multiplier counts as 1") << qint64(1) << qint64(-3) << reserve + 1;
        QTest::newRow("multiplier 2") << qint64(1000) << qint64(2) << reserve + 2000;
        // 2^62 times 2 is 2^63, one past qint64's largest value, so the product clamps. Likewise
        // largest - 5 plus the reserve overflows the sum and clamps.
        QTest::newRow("2^62 × 2 saturates") << (qint64(1) << 62) << qint64(2) << largest;
        QTest::newRow("the reserve saturates") << largest - 5 << qint64(1) << largest;
        QTest::newRow("2^62 fits") << (qint64(1) << 62) << qint64(1) << (qint64(1) << 62) + reserve;
    }

    void requiredSpace() {
        QFETCH(qint64, declared);
        QFETCH(qint64, multiplier);
        QFETCH(qint64, expected);

        QCOMPARE(DiskSpace::requiredSpace(declared, multiplier), expected);
    }

    void checkCapacity_data() {
        QTest::addColumn<qint64>("available");
        QTest::addColumn<qint64>("needed");
        QTest::addColumn<QString>("message"); // empty: enough room

        // Unknown space counts as none: it passes only a need of 0, and any other need fails with
        // that need in the message.
        QTest::newRow("unknown, nothing needed") << unknown << qint64(0) << QString();
        QTest::newRow("unknown, one byte needed")
            << unknown << qint64(1) << QStringLiteral("磁盘空间不足：至少需要 1 字节 可用空间");
        QTest::newRow("exactly enough") << qint64(100) << qint64(100) << QString();
        // The message names the 100 bytes needed, not the 99 that are available.
        QTest::newRow("one byte short")
            << qint64(99) << qint64(100)
            << QStringLiteral("磁盘空间不足：至少需要 100 字节 可用空间");
    }

    void checkCapacity() {
        QFETCH(qint64, available);
        QFETCH(qint64, needed);
        QFETCH(QString, message);

        const auto error = thrownBy<EngineError>([&] {
            DiskSpace::checkCapacity(available == unknown ? std::nullopt : std::optional(available),
                                     needed);
        });
        QCOMPARE(error ? error->payload() : QString(), message);
        if (error)
            QCOMPARE(error->kind(), EngineError::Kind::InvalidInput);
    }

    void capacityOfARealVolume() {
        QTemporaryDir base;
        const SmallVolume mounted(base.path(), reserve);
        if (!mounted.problem().isEmpty())
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs (") + mounted.problem() +
                             QStringLiteral("); this needs root")));
        const QString volume = mounted.path();

        QCOMPARE(DiskSpace::availableCapacity(volume), reserve);
        DiskSpace::ensureCapacity(volume, reserve);
        // requiredSpace(1) asks for more than the reserve the volume holds. The message shows that
        // need, just over 16,777,216 bytes, in decimal megabytes as 16.8 MB.
        const auto error = thrownBy<EngineError>(
            [&] { DiskSpace::ensureCapacity(volume, DiskSpace::requiredSpace(1)); });
        QVERIFY(error);
        QCOMPARE(error->kind(), EngineError::Kind::InvalidInput);
        QCOMPARE(error->payload(), QStringLiteral("磁盘空间不足：至少需要 16.8 MB 可用空间"));

        // A 1 MiB file takes up space, so the exact reserve no longer fits. A path whose folder is
        // missing throws FileError rather than a capacity refusal.
        vondle::test::writeFile(volume + QStringLiteral("/filler"), QByteArray(1 << 20, 'x'));
        QVERIFY(thrownBy<EngineError>([&] { DiskSpace::ensureCapacity(volume, reserve); }));
        QVERIFY(thrownBy<FileError>(
            [&] { DiskSpace::ensureCapacity(volume + QStringLiteral("/missing/x"), 0); }));
    }
};

QTEST_GUILESS_MAIN(TestDiskSpace)
#include "tst_diskspace.moc"
