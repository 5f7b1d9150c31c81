#include "engine/ArchiveEngine.h"

#include "engine/EngineError.h"
#include "engine/pack/CompressionPipeline.h"
#include "engine/runner/ChildProcess.h"
#include "engine/unpack/ArchiveExtraction.h"
#include "engine/unpack/ArchiveListing.h"

#include <QStringList>

#include <mutex>

namespace vondle {

ArchiveEngine::ArchiveEngine(QString executableURL)
    : m_executableURL(std::move(executableURL))
    , m_state(std::make_shared<EngineState>())
    , m_runner(m_executableURL, m_state) {}

OperationToken ArchiveEngine::beginOperation(std::stop_token stop) {
    std::lock_guard guard(m_state->lock);
    ++m_state->operationID;
    m_state->cancelled = false;
    return {m_state->operationID, std::move(stop)};
}

void ArchiveEngine::checkOperation(const OperationToken& operation) const {
    if (operation.stop.stop_requested())
        throw JobCancelled();
    bool cancelled;
    qint64 newest;
    {
        std::lock_guard guard(m_state->lock);
        cancelled = m_state->cancelled;
        newest = m_state->operationID;
    }
    if (cancelled || newest != operation.number)
        throw EngineError::cancelled();
}

CancellationPoll ArchiveEngine::cancellationPoll(const OperationToken& operation) const {
    return CancellationPoll(m_state, operation.stop);
}

QByteArray ArchiveEngine::run(const CompressorCommand& command,
                              const OperationToken& operation) const {
    std::stop_callback onStop(operation.stop, [this] { cancel(); });
    return runSync(command, operation);
}

QByteArray ArchiveEngine::runSync(const CompressorCommand& command,
                                  const OperationToken& operation) const {
    return m_runner.runSync(command, operation);
}

void ArchiveEngine::cancel() const {
    m_runner.cancel();
}

void ArchiveEngine::signalRunningChild(int signalNumber) const {
    std::lock_guard guard(m_state->lock);
    if (m_state->active)
        m_state->active->signal(signalNumber);
}

QStringList ArchiveEngine::compress(const QStringList& inputs, const QString& destination,
                                    const ArchiveOptions& options, const ProgressCallback& progress,
                                    std::stop_token stop, NameCollision collision) {
    return CompressionPipeline(*this).compress(inputs, destination, options, progress,
                                               std::move(stop), collision);
}

QList<ArchiveEntry> ArchiveEngine::list(const QString& archive, const QString& password,
                                        std::stop_token stop) {
    return ArchiveListing(*this).list(archive, password, std::move(stop));
}

QString ArchiveEngine::extract(const QString& archive, const QString& destination,
                               const QString& password, const ProgressCallback& progress,
                               std::stop_token stop, NameCollision collision) {
    return ArchiveExtraction(*this).extract(archive, destination, password, progress,
                                            std::move(stop), collision);
}

void ArchiveEngine::test(const QString& archive, const QString& password, std::stop_token stop) {
    ArchiveExtraction(*this).test(archive, password, std::move(stop));
}

QString ArchiveEngine::compressorVersion(std::stop_token stop) {
    const OperationToken operation = beginOperation(std::move(stop));
    CompressorCommand command;
    const QByteArray output = run(command, operation);
    for (const QByteArray& line : output.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.startsWith(QStringLiteral("7-Zip")))
            return text;
    }
    throw EngineError::failed(QStringLiteral("无法启动内置压缩器"));
}

} // namespace vondle
