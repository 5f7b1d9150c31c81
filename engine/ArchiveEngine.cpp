/*
 * Front of the archive operations: each call builds a short-lived worker on the shared
 * CompressorSession and forwards to it. list and extract share the name-encoding choice and the
 * listing memo, so an extraction can reuse a listing just made; test uses neither.
 */
#include "engine/ArchiveEngine.h"

#include "engine/EngineError.h"
#include "engine/EngineMessages.h"
#include "engine/pack/CompressionPipeline.h"
#include "engine/unpack/ArchiveExtraction.h"
#include "engine/unpack/ArchiveListing.h"

#include <QStringList>

namespace vondle {

ArchiveEngine::ArchiveEngine(QString executableURL)
    : m_session(std::move(executableURL)) {}

QStringList ArchiveEngine::compress(const QStringList& inputs, const QString& destination,
                                    const ArchiveOptions& options, const ProgressCallback& progress,
                                    std::stop_token stop, NameCollision collision) {
    // A fresh pipeline per call; only the session outlives it.
    return CompressionPipeline(m_session).compress(inputs, destination, options, progress,
                                                   std::move(stop), collision);
}

QList<ArchiveEntry> ArchiveEngine::list(const QString& archive, const QString& password,
                                        std::stop_token stop) {
    ArchiveListing listing(m_session);
    listing.setNameEncoding(m_nameEncoding);
    // The memo is the engine's own member, so what this listing leaves in it survives for a later
    // extract of the same archive.
    listing.setMemo(&m_listings);
    return listing.list(archive, password, std::move(stop));
}

QString ArchiveEngine::extract(const QString& archive, const QString& destination,
                               const QString& password, const ProgressCallback& progress,
                               std::stop_token stop, NameCollision collision,
                               const QStringList& members) {
    ArchiveExtraction extraction(m_session);
    extraction.setNameEncoding(m_nameEncoding);
    extraction.setMemo(&m_listings);
    return extraction.extract(archive, destination, password, progress, std::move(stop), collision,
                              members);
}

void ArchiveEngine::test(const QString& archive, const QString& password, std::stop_token stop) {
    ArchiveExtraction(m_session).test(archive, password, std::move(stop));
}

QString ArchiveEngine::compressorVersion(std::stop_token stop) {
    // Begun through the session like any operation, so even a version query can be cancelled and,
    // by the session's rule, makes older operations fail as cancelled.
    const OperationToken operation = m_session.begin(std::move(stop));
    const QByteArray output = m_session.run(CompressorCommand(), operation);
    // Only the first line starting with "7-Zip" after trimming counts; output without one, e.g. an
    // empty reply, ends in the cannot-start failure.
    for (const QByteArray& line : output.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.startsWith(QStringLiteral("7-Zip")))
            return text;
    }
    throw EngineError::failed(EngineMessages::cannotStartCompressor());
}

} // namespace vondle
