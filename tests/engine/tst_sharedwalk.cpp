#include "common/TestSupport.h"
#include "engine/files/SharedWalk.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace vondle;

namespace {

// Raises its flag when the thread it belongs to ends, after everything that thread ran.
struct ThreadEndNotice {
    std::atomic<bool>* ended = nullptr;
    ~ThreadEndNotice() {
        if (ended)
            *ended = true;
    }
};
thread_local ThreadEndNotice threadEndNotice;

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

        std::atomic<bool> thrown{false};
        std::atomic<bool> holding{false};
        std::atomic<bool> failedThreadEnded{false};
        std::atomic<bool> heldUntilThen{false};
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
                    // Fails only once share 0 holds an item of its own, so that share 0 has
                    // something left to walk when the stop comes.
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (!holding && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    threadEndNotice.ended = &failedThreadEnded;
                    thrown = true;
                    throw std::runtime_error("share failed");
                }
                // Share 0 holds back until a failed share's thread has ended (its failure has
                // left the thread and stopped the others), then counts what it still gets to see.
                if (afterwards == 0) {
                    holding = true;
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (!failedThreadEnded && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    heldUntilThen = failedThreadEnded.load();
                }
                ++afterwards;
            });
        } catch (const std::runtime_error& failure) {
            error = QString::fromUtf8(failure.what());
        }

        QCOMPARE(error, QStringLiteral("share failed"));
        QVERIFY(thrown);
        QVERIFY(heldUntilThen);
        // The stop was set before share 0 went on: it sees the item it was holding, no other.
        QCOMPARE(afterwards.load(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSharedWalk)
#include "tst_sharedwalk.moc"
