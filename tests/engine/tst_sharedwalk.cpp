#include "common/TestSupport.h"
#include "engine/files/SharedWalk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace vondle;

namespace {

// The threads this process runs now.
qsizetype threadCount() {
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

} // namespace

class TestSharedWalk final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Once one share's visit throws, the walk's outcome is that error: the other shares stop at
    // their next item instead of walking the rest of their trees.
    void oneFailingShareStopsTheOthers() {
        if (std::thread::hardware_concurrency() < 2)
            QSKIP("a walk shares its work only with more than one processor");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        constexpr int filesPerFolder = 200;
        for (int folder = 0; folder < 4; ++folder) {
            for (int file = 0; file < filesPerFolder; ++file)
                vondle::test::writeFile(
                    dir.filePath(QStringLiteral("f%1/%2.txt").arg(folder).arg(file)), "x");
        }

        const qsizetype threadsBefore = threadCount();
        std::atomic<bool> thrown{false};
        std::atomic<bool> othersEnded{false};
        std::atomic<int> afterwards{0};
        const auto insideAFolder = [&](const TreeWalker::Item& item) {
            return item.localPath.size() > QFile::encodeName(dir.path()).size() + 4;
        };
        QString error;
        try {
            SharedWalk::walk(dir.path(), [&](unsigned share, const TreeWalker::Item& item) {
                if (!insideAFolder(item))
                    return;
                if (share != 0) {
                    thrown = true;
                    throw std::runtime_error("share failed");
                }
                // Share 0 holds back until the other share has failed and every other share's
                // thread has ended (the failure has left its thread and stopped the rest), then
                // counts what it still gets to see.
                if (afterwards == 0) {
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (!(thrown && threadCount() == threadsBefore) &&
                           std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    othersEnded = threadCount() == threadsBefore;
                }
                ++afterwards;
            });
        } catch (const std::runtime_error& failure) {
            error = QString::fromUtf8(failure.what());
        }

        QCOMPARE(error, QStringLiteral("share failed"));
        QVERIFY(thrown);
        QVERIFY(othersEnded);
        // Share 0 sees the item it was holding, and at most one more that raced the stop.
        QVERIFY2(afterwards <= 2, qPrintable(QString::number(afterwards.load())));
    }
};

QTEST_GUILESS_MAIN(TestSharedWalk)
#include "tst_sharedwalk.moc"
