#include "engine/unpack/ArchiveListing.h"

#include "engine/EngineError.h"
#include "engine/ZipPassword.h"
#include "engine/files/ArchiveNames.h"
#include "engine/files/DiskSpace.h"
#include "engine/files/PathTools.h"
#include "engine/files/StageFolder.h"
#include "engine/runner/CompressorArguments.h"
#include "engine/runner/CompressorSession.h"
#include "engine/unpack/UnpackBudget.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace vondle {

namespace {

CompressorCommand quietCommand(QStringList arguments) {
    CompressorCommand command;
    command.arguments = std::move(arguments);
    command.phase = QStringLiteral("处理中");
    return command;
}

[[noreturn]] void cannotReadTar() {
    throw EngineError::failed(QStringLiteral("无法读取 TAR.GZ 内容"));
}

FailureContext listingOf(const QString& archive, const QString& stage = {}) {
    return FailureContext::reading(FailureContext::Operation::List, archive, stage);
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
    return listWithoutBegin(archive, password, operation);
}

QList<ArchiveEntry> ArchiveListing::listWithoutBegin(const QString& archive,
                                                     const QString& password,
                                                     const OperationToken& operation) const {
    return inspect(archive, password, operation).entries;
}

ParsedListing ArchiveListing::inspect(const QString& archive, const QString& password,
                                      const OperationToken& operation) const {
    requireArchiveFile(archive);
    if (isCompressedTar(archive))
        return inspectCompressedTar(archive, operation);
    ParsedListing listing = ListingParser::parse(
        runListing(CompressorArguments::list(archive), password, operation, listingOf(archive)),
        m_nameEncoding);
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

QByteArray ArchiveListing::runListing(QStringList arguments, const QString& password,
                                      const OperationToken& operation,
                                      const FailureContext& context) const {
    CompressorCommand command = quietCommand(std::move(arguments));
    command.password = password;
    command.failureContext = context;
    m_session.check(operation);
    return m_session.run(command, operation);
}

ParsedListing ArchiveListing::inspectCompressedTar(const QString& archive,
                                                   const OperationToken& operation) const {
    const StageFolder stage = StageFolder::make(QDir::tempPath());
    // The rules apply to the compressed layer too: its single member is normally the TAR.
    const ParsedListing layer = ListingParser::parse(
        runListing(CompressorArguments::list(archive), {}, operation, listingOf(archive)));
    DiskSpace::checkCapacity(m_probe(stage.path()), DiskSpace::requiredSpace(layer.totalBytes));

    // The layer goes into a folder of its own: the staging folder also holds its lock file.
    const QString unpacked = stage.filePath(QStringLiteral("layer"));
    PathTools::makeFolder(unpacked);
    CompressorCommand unpack = quietCommand(CompressorArguments::extractLayer(archive, unpacked));
    unpack.writableRoot = stage.path();
    unpack.failureContext = listingOf(archive, stage.path());
    m_session.check(operation);
    UnpackBudget::forListing(layer, stage.path(), m_probe)
        .run(m_session, unpack, operation, unpacked);

    return inspectInnerTar(archive, unpacked, operation);
}

ParsedListing ArchiveListing::inspectInnerTar(const QString& archive, const QString& stage,
                                              const OperationToken& operation) const {
    const FailureContext context = listingOf(archive, stage);
    if (const std::optional<QString> tar = innerTarIn(stage))
        return ListingParser::parse(
            runListing(CompressorArguments::innerList(*tar), {}, operation, context));
    const std::optional<QString> only = innerTarIn(stage, true);
    if (!only)
        cannotReadTar();
    // Named otherwise, the file counts as the TAR only when the compressor reads it as one.
    QByteArray text;
    try {
        text = runListing(CompressorArguments::innerList(*only), {}, operation, context);
    } catch (const EngineError& error) {
        if (error.kind() != EngineError::Kind::CommandFailed)
            throw;
        cannotReadTar();
    }
    ParsedListing listing = ListingParser::parse(text);
    if (listing.type != "tar")
        cannotReadTar();
    return listing;
}

bool ArchiveListing::isCompressedTar(const QString& archive) {
    return ArchiveNames::isCompressedTar(archive);
}

std::optional<QString> ArchiveListing::innerTarIn(const QString& folder, bool knownTar) {
    const QStringList names = PathTools::sortedFolderNames(folder);
    for (const QString& name : names) {
        if (PathTools::pathExtension(name).toLower() == QStringLiteral("tar"))
            return PathTools::join(folder, name);
    }
    if (!knownTar || names.size() != 1)
        return std::nullopt;
    const QString only = PathTools::join(folder, names.first());
    struct stat status;
    if (::lstat(QFile::encodeName(only).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return only;
}

} // namespace vondle
