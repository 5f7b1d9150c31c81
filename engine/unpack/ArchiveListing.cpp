/*
 * Lists an archive's contents without unpacking it and holds the listing to the rules every
 * extraction also applies. list() opens an operation of its own and hands the result to a memo
 * when one is set, while inspect() works inside an operation begun elsewhere and picks a path by
 * the stream layer. A plain archive goes straight to the compressor's listing. A compressed stream
 * is first looked into through CompressedTar, and a cpio archive, disc image or misread TAR is
 * decoded into a temporary staging folder and listed from there. Every compressor listing passes
 * screen() before its sparse TAR members are filled in.
 */
#include "engine/unpack/ArchiveListing.h"

#include "engine/EngineError.h"
#include "engine/EngineMessages.h"
#include "engine/ZipPassword.h"
#include "engine/files/ArchiveNames.h"
#include "engine/files/DiskSpace.h"
#include "engine/files/PathTools.h"
#include "engine/files/StageFolder.h"
#include "engine/runner/CompressorArguments.h"
#include "engine/runner/CompressorSession.h"
#include "engine/unpack/CompressedTar.h"
#include "engine/unpack/ListingMemo.h"
#include "engine/unpack/TarReading.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace vondle {

namespace {

// Every listing failure names the archive the user gave, even when the file actually read is a
// decoded copy of it.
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
    // Stamped before it is read: a change while it is read makes the kept listing stale.
    const std::optional<ListingMemo::Stamp> stamp = ListingMemo::stampOf(archive);
    // If the listing is refused, this throws before the memo is written, so only a listing that
    // passed is kept.
    const ParsedListing listing = inspect(archive, password, operation);
    if (m_memo)
        m_memo->keep(archive, stamp, password, m_nameEncoding, listing);
    return listing.entries;
}

ParsedListing ArchiveListing::inspect(const QString& archive, const QString& password,
                                      const OperationToken& operation) const {
    // This runs before StreamLayer::of reads anything, so a folder, pipe or missing path is
    // refused before a format is judged or any child starts.
    requireArchiveFile(archive);
    const StreamLayer::Format format = StreamLayer::of(archive);
    if (format == StreamLayer::Format::None)
        return inspectFile(archive, password, operation, archive);
    const CompressedTar stream(m_session, archive, format, m_probe, m_nameEncoding);
    const CompressedTar::Found found = stream.list(operation);
    switch (found.inner) {
    case StreamLayer::Inner::Tar:
        // A TAR the compressor misread while streaming is listed again from a decoded file;
        // otherwise the listing made in the same pass is used as it is.
        return found.misread ? inspectDecoded(stream, operation) : found.tar;
    case StreamLayer::Inner::Cpio:
    case StreamLayer::Inner::DiscImage:
        return inspectDecoded(stream, operation);
    case StreamLayer::Inner::File:
        break;
    }
    // The compressor cannot open lzip, so its one file is described without running anything.
    if (format == StreamLayer::Format::Lzip)
        return lzipFile(archive);
    // A stream holding a single file, or any other format, is listed by the compressor from the
    // archive itself.
    return inspectFile(archive, password, operation, archive);
}

ParsedListing ArchiveListing::inspectFile(const QString& file, const QString& password,
                                          const OperationToken& operation,
                                          const QString& archive) const {
    // screen() runs first, so a later volume or an unfit ZIP password is refused before the sparse
    // scan starts a run of its own.
    ParsedListing listing =
        screen(runListing(file, password, operation, archive), password, archive);
    // The sparse scan reads `file`, which is the decoded copy when there is one, but its failures
    // still name `archive`.
    TarReading::withSparseMembers(listing, [&] {
        return TarReading::sparseMembers(m_session, file, listingOf(archive), operation);
    });
    return listing;
}

ParsedListing ArchiveListing::screen(const QByteArray& text, const QString& password,
                                     const QString& archive) const {
    ParsedListing listing = ListingParser::parse(text, m_nameEncoding);
    // The parser marks a later volume of a split set; it is refused before the password check
    // because only the first volume opens the set.
    if (listing.laterVolume)
        throw EngineError::invalidInput(EngineMessages::laterVolume(archive));
    // The compressor would call such a password wrong, which it may not be.
    if (listing.type == "zip" && listing.encrypted && !ZipPassword::fits(password))
        throw EngineError::invalidInput(ZipPassword::readingRefusal());
    return listing;
}

QString ArchiveListing::decodedName(const QString& archive) {
    const QString stem = PathTools::pathStem(archive);
    // For example, "backup.tar.gz" gives "backup.tar". An empty stem, or one that starts with a
    // dot, becomes "decoded", so the staged copy is never nameless or hidden.
    return stem.isEmpty() || stem.startsWith(QLatin1Char('.')) ? QStringLiteral("decoded") : stem;
}

ParsedListing ArchiveListing::inspectDecoded(const CompressedTar& stream,
                                             const OperationToken& operation) const {
    // A cpio archive or a disc image is read where it can be sought in, so its decoded bytes
    // are staged for as long as the listing takes.
    const StageFolder stage = StageFolder::make(QDir::tempPath());
    FailureContext context = listingOf(stream.archive());
    context.stage = stage.path();
    const QString decoded = stage.filePath(decodedName(stream.archive()));
    // decodeTo creates the file exclusively and writes it within a budget of the staging folder's
    // free space.
    stream.decodeTo(decoded, stage.path(), context, operation);
    // The decoded copy is listed without a password, and its failures still name the original
    // archive.
    return inspectFile(decoded, {}, operation, stream.archive());
}

ParsedListing ArchiveListing::lzipFile(const QString& archive) {
    ParsedListing listing;
    listing.type = "lzip";
    // With this flag false, no byte limit is derived from this listing's total.
    listing.declaresAllSizes = false;
    const QString name = decodedName(archive);
    // The name fills both path fields, and unknownSize marks the size the stream does not state.
    listing.entries.append({name, name, ArchiveEntry::unknownSize, false});
    return listing;
}

void ArchiveListing::requireArchiveFile(const QString& archive) {
    // ::stat follows symbolic links, so a link to a regular file passes and a link to a folder is
    // refused as a folder.
    struct stat status;
    if (::stat(QFile::encodeName(archive).constData(), &status) != 0)
        throw EngineError::invalidInput(QStringLiteral("压缩文件不存在"));
    if (S_ISDIR(status.st_mode))
        throw EngineError::invalidInput(QStringLiteral("这是一个文件夹，不是压缩包：") + archive);
    if (!S_ISREG(status.st_mode))
        throw EngineError::invalidInput(EngineMessages::notRegularFile(archive));
}

CompressorCommand ArchiveListing::listingCommand(const QString& file, const QString& password,
                                                 const QString& archive) {
    CompressorCommand command;
    command.arguments = CompressorArguments::list(file);
    command.password = password;
    command.failureContext = listingOf(archive);
    // This is judged by the archive's name alone. Any failure status and output of this command
    // then become the later-volume refusal.
    if (ArchiveNames::isLaterVolume(archive)) {
        command.failureMeaning = [archive](int, QByteArrayView) {
            return std::optional(EngineError::invalidInput(EngineMessages::laterVolume(archive)));
        };
    }
    return command;
}

QByteArray ArchiveListing::runListing(const QString& file, const QString& password,
                                      const OperationToken& operation,
                                      const QString& archive) const {
    m_session.check(operation);
    return runOnArchive(m_session, listingCommand(file, password, archive), operation, archive);
}

QByteArray ArchiveListing::runOnArchive(const CompressorSession& session,
                                        const CompressorCommand& command,
                                        const OperationToken& operation, const QString& archive) {
    try {
        return session.run(command, operation);
    } catch (const EngineError& error) {
        // Only a failed command is reworded. Every other kind of error is rethrown unchanged by
        // the bare throw.
        if (error.kind() == EngineError::Kind::CommandFailed &&
            ArchiveNames::isLaterVolume(archive))
            throw EngineError::invalidInput(EngineMessages::laterVolume(archive));
        throw;
    }
}

} // namespace vondle
