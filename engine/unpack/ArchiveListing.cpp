#include "engine/unpack/ArchiveListing.h"

#include "engine/EngineError.h"
#include "engine/EngineMessages.h"
#include "engine/ZipPassword.h"
#include "engine/files/ArchiveNames.h"
#include "engine/files/DiskSpace.h"
#include "engine/runner/CompressorArguments.h"
#include "engine/runner/CompressorSession.h"
#include "engine/unpack/CompressedTar.h"

#include <QFile>

#include <sys/stat.h>

namespace vondle {

namespace {

FailureContext listingOf(const QString& archive) {
    return FailureContext::reading(FailureContext::Operation::List, archive);
}

} // namespace

ArchiveListing::ArchiveListing(CompressorSession& session, CapacityProbe probe)
    : m_session(session)
    , m_probe(std::move(probe)) {}

CapacityProbe ArchiveListing::defaultProbe() {
    return [](const QString& at) {
        return DiskSpace::availableCapacity(at);
    };
}

QList<ArchiveEntry> ArchiveListing::list(const QString& archive, const QString& password,
                                         std::stop_token stop) {
    const OperationToken operation = m_session.begin(std::move(stop));
    return inspect(archive, password, operation).entries;
}

ParsedListing ArchiveListing::inspect(const QString& archive, const QString& password,
                                      const OperationToken& operation) const {
    requireArchiveFile(archive);
    if (ArchiveNames::isCompressedTar(archive))
        return CompressedTar(m_session, archive, m_probe).list(operation);
    ParsedListing listing =
        ListingParser::parse(runListing(archive, password, operation), m_nameEncoding);
    if (listing.laterVolume)
        throw EngineError::invalidInput(EngineMessages::laterVolume(archive));
    // The compressor would call such a password wrong, which it may not be.
    if (listing.type == "zip" && listing.encrypted && !ZipPassword::fits(password))
        throw EngineError::invalidInput(ZipPassword::readingRefusal());
    return listing;
}

void ArchiveListing::requireArchiveFile(const QString& archive) {
    struct stat status;
    if (::stat(QFile::encodeName(archive).constData(), &status) != 0)
        throw EngineError::invalidInput(QStringLiteral("压缩文件不存在"));
    if (S_ISDIR(status.st_mode))
        throw EngineError::invalidInput(QStringLiteral("这是一个文件夹，不是压缩包：") + archive);
}

QByteArray ArchiveListing::runListing(const QString& archive, const QString& password,
                                      const OperationToken& operation) const {
    CompressorCommand command;
    command.arguments = CompressorArguments::list(archive);
    command.password = password;
    command.failureContext = listingOf(archive);
    m_session.check(operation);
    return runOnArchive(m_session, command, operation, archive);
}

QByteArray ArchiveListing::runOnArchive(const CompressorSession& session,
                                        const CompressorCommand& command,
                                        const OperationToken& operation, const QString& archive) {
    try {
        return session.run(command, operation);
    } catch (const EngineError& error) {
        if (error.kind() == EngineError::Kind::CommandFailed &&
            ArchiveNames::isLaterVolume(archive))
            throw EngineError::invalidInput(EngineMessages::laterVolume(archive));
        throw;
    }
}

} // namespace vondle
