#pragma once

#include "engine/ArchiveEngine.h"
#include "engine/EngineError.h"
#include "engine/runner/ProgressReporter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <semaphore>
#include <stop_token>
#include <thread>

// Helpers for tests of the engine's operations (they need the engine's types, which the general
// test support does not link).
namespace vondle::test {

// How an engine call ended, as one comparable text: "ok", "cancelled", "job cancelled", or the
// error's kind and message.
inline QString outcomeOf(const std::function<void()>& call) {
    try {
        call();
        return QStringLiteral("ok");
    } catch (const EngineError& error) {
        switch (error.kind()) {
        case EngineError::Kind::InvalidInput:
            return QStringLiteral("invalidInput: ") + error.errorDescription();
        case EngineError::Kind::Failed:
            return QStringLiteral("failed: ") + error.errorDescription();
        case EngineError::Kind::CommandFailed:
            return QStringLiteral("commandFailed: ") + error.errorDescription();
        case EngineError::Kind::Cancelled:
            return QStringLiteral("cancelled");
        }
    } catch (const JobCancelled&) {
        return QStringLiteral("job cancelled");
    } catch (const std::exception& error) {
        return QStringLiteral("error: ") + QString::fromLocal8Bit(error.what());
    }
    return {};
}

// Collects progress snapshots from the job's thread and from the runner's reader thread alike.
class ProgressLog {
public:
    ProgressCallback callback() {
        return [this](const ArchiveProgress& progress) {
            std::lock_guard guard(m_mutex);
            m_snapshots << progress;
        };
    }
    QList<ArchiveProgress> snapshots() const {
        std::lock_guard guard(m_mutex);
        return m_snapshots;
    }
    // Consecutive repeats collapsed.
    QStringList phases() const {
        QStringList result;
        for (const ArchiveProgress& progress : snapshots()) {
            if (result.isEmpty() || result.last() != progress.phase)
                result << progress.phase;
        }
        return result;
    }

private:
    mutable std::mutex m_mutex;
    QList<ArchiveProgress> m_snapshots;
};

// Cancels an engine call the first time it reports a percentage (which proves its child is at
// work): through the engine's cancel, or through the job's own stop source. Hand the call
// progress() and token(); finish() once it has returned.
class CancelOnProgress {
public:
    CancelOnProgress(ArchiveEngine& engine, bool byEngine)
        : m_canceller([this, &engine, byEngine] {
            m_running.acquire();
            if (byEngine)
                engine.cancel();
            else
                m_stop.request_stop();
        }) {}
    ~CancelOnProgress() { finish(); }

    ProgressCallback progress() {
        return [this](const ArchiveProgress& snapshot) {
            if (snapshot.fraction)
                release();
        };
    }
    std::stop_token token() const { return m_stop.get_token(); }
    // Lets the canceller go even when no percentage came, and waits for it.
    void finish() {
        release();
        if (m_canceller.joinable())
            m_canceller.join();
    }

private:
    void release() {
        if (!m_released.exchange(true))
            m_running.release();
    }

    std::stop_source m_stop;
    std::binary_semaphore m_running{0};
    std::atomic_bool m_released = false;
    std::thread m_canceller; // last: it starts once everything above exists
};

} // namespace vondle::test
