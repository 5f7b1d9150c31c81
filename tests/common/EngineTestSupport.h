#pragma once

#include "engine/EngineError.h"
#include "engine/runner/ProgressReporter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <mutex>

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

} // namespace vondle::test
