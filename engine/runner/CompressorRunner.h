#pragma once

#include "engine/EngineLimits.h"
#include "engine/runner/CompressorCommand.h"
#include "engine/runner/EngineState.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vondle {

class ChildProcess;
struct ChildLaunch;

// Starts the compressor as a confined child, collects its output (at most 64 MiB) while feeding
// it to a progress reporter, and turns the outcome into the output bytes or an EngineError.
class CompressorRunner {
public:
    static constexpr qsizetype outputLimit = EngineLimits::compressorOutputLimit;

    CompressorRunner(QString executable, std::shared_ptr<EngineState> state);

    // Blocks until the child has ended and its output is drained. Fails with cancelled when the
    // engine was cancelled or a newer operation began, before or during the run.
    QByteArray runSync(const CompressorCommand& command, const OperationToken& operation) const;

    // Terminates the running child (SIGTERM), and kills it 0.5 s later if it still runs.
    void cancel() const;

    // The last three non-empty lines of the first 8 KiB of output, secrets masked, at most 500
    // user-perceived characters.
    static QString safeMessage(QByteArrayView output, const QStringList& secrets);

    // The confinement policy in the sandbox profile language of the desktop this program was first
    // made for; it documents the policy that Confinement enforces here.
    static QString sandboxProfile(const std::optional<QString>& writableRoot);

private:
    // Starts the child and makes it the engine's running one.
    std::shared_ptr<ChildProcess> publish(const ChildLaunch& launch,
                                          const OperationToken& operation) const;
    // The output, or the error for a cancel, an overflow or a failing status.
    QByteArray outcome(const CompressorCommand& command, int status, const QByteArray& output,
                       bool overflow) const;
    // SIGTERM now, SIGKILL 0.5 s later if the child is still the engine's and still runs. Call
    // with the lock held.
    void terminate(const std::shared_ptr<ChildProcess>& child) const;

    QString m_executable;
    std::shared_ptr<EngineState> m_state;
};

} // namespace vondle
