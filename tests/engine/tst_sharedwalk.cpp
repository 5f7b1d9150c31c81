#include "common/TestSupport.h"
#include "engine/files/SharedWalk.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace vondle;

namespace {

// Raised by one thread, waited for by another; the wait has a limit, so that a fault fails the
// test instead of hanging it.
class Flag {
public:
    void raise() {
        {
            const std::lock_guard lock(m_mutex);
            m_raised = true;
        }
        m_changed.notify_all();
    }

    bool waitFor(std::chrono::seconds limit) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [this] { return m_raised; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_raised = false;
};

// Raises its flag when the thread it belongs to ends, after everything that thread ran.
struct ThreadEndNotice {
    Flag* ended = nullptr;
    ~ThreadEndNotice() {
        if (ended)
            ended->raise();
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
        Flag holding;
        Flag failedThreadEnded;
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
                    holding.waitFor(std::chrono::seconds(10));
                    threadEndNotice.ended = &failedThreadEnded;
                    thrown = true;
                    throw std::runtime_error("share failed");
                }
                // Share 0 holds back until a failed share's thread has ended (its failure has
                // left the thread and stopped the others), then counts what it still gets to see.
                if (afterwards == 0) {
                    holding.raise();
                    heldUntilThen = failedThreadEnded.waitFor(std::chrono::seconds(10));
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
