#include "engine/unpack/ArchiveExtraction.h"

#include "engine/EngineError.h"
#include "engine/EngineLimits.h"
#include "engine/EngineMessages.h"
#include "engine/ZipPassword.h"
#include "engine/files/ArchiveNames.h"
#include "engine/files/DiskSpace.h"
#include "engine/files/PathTools.h"
#include "engine/files/Publication.h"
#include "engine/files/SharedWalk.h"
#include "engine/files/StageFolder.h"
#include "engine/files/TreeWalker.h"
#include "engine/pack/SourceChecks.h"
#include "engine/runner/CompressorArguments.h"
#include "engine/runner/CompressorSession.h"
#include "engine/unpack/ArchiveListing.h"
#include "engine/unpack/CompressedTar.h"
#include "engine/unpack/LegacyNameRenamer.h"
#include "engine/unpack/UnpackBudget.h"

#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vondle {

namespace {

[[noreturn]] void cannotVerify() {
    throw EngineError::failed(EngineMessages::cannotVerifyUnpacked());
}

} // namespace

ArchiveExtraction::ArchiveExtraction(CompressorSession& session, CapacityProbe probe)
    : m_session(session)
    , m_probe(std::move(probe)) {}

ArchiveListing ArchiveExtraction::listing() const {
    ArchiveListing listing(m_session, m_probe);
    listing.setNameEncoding(m_nameEncoding);
    return listing;
}

CapacityProbe ArchiveExtraction::defaultProbe() {
    return ArchiveListing::defaultProbe();
}

QString ArchiveExtraction::extract(const QString& archive, const QString& destination,
                                   const QString& password, const ProgressCallback& progress,
                                   std::stop_token stop, NameCollision collision) {
    const OperationToken operation = m_session.begin(std::move(stop));
    if (collision == NameCollision::Refuse && PathTools::itemExists(destination))
        throw EngineError::invalidInput(EngineMessages::targetExists());
    // What is known before anything is written: the members, or for a compressed TAR the size
    // that its compressed layer declares (its members are listed in the unpacking pass).
    const bool compressedTar = ArchiveNames::isCompressedTar(archive);
    ParsedListing contents;
    if (compressedTar) {
        ArchiveListing::requireArchiveFile(archive);
        contents = CompressedTar(m_session, archive, m_probe).layer(operation);
    } else {
        contents = listing().inspect(archive, password, operation);
    }
    const qint64 total = contents.totalBytes;
    const QString parent = PathTools::parentPath(destination);
    DiskSpace::checkCapacity(m_probe(parent), DiskSpace::requiredSpace(total));

    const StageFolder stage = StageFolder::make(parent);
    const QString extracted = stage.filePath(QStringLiteral("extracted"));
    PathTools::makeFolder(extracted);
    notify(progress, ArchiveProgress::phaseNotice(QStringLiteral("正在解压"), total));
    const FailureContext context = FailureContext::extracting(archive, destination, stage.path());
    const Unpacking unpacking{archive, extracted, stage.path(), progress, context, operation};
    const std::optional<qint64> byteLimit = compressedTar
                                                ? unpackCompressedTar(unpacking, total)
                                                : unpackArchive(unpacking, password, contents);

    if (!compressedTar)
        LegacyNameRenamer::apply(extracted, contents, m_session.cancellationPoll(operation));
    validateExtractedTree(extracted, m_session.cancellationPoll(operation), byteLimit);
    m_session.check(operation);
    const QString published = Publication::publishFolder(extracted, destination, collision);
    notify(progress, ArchiveProgress::completion(QStringLiteral("解压完成"), total));
    return published;
}

std::optional<qint64> ArchiveExtraction::unpackArchive(const Unpacking& unpacking,
                                                       const QString& password,
                                                       const ParsedListing& contents) const {
    CompressorCommand command;
    command.arguments = CompressorArguments::extract(unpacking.archive, unpacking.output);
    command.writableRoot = unpacking.stage;
    command.failureContext = unpacking.context;
    command.password = password;
    command.phase = QStringLiteral("正在解压");
    command.totalBytes = contents.totalBytes;
    command.progress = unpacking.progress;
    const UnpackBudget budget = UnpackBudget::forListing(contents, unpacking.stage, m_probe);
    m_session.check(unpacking.operation);
    budget.run(m_session, command, unpacking.operation, unpacking.output);
    if (!budget.declared())
        return std::nullopt;
    return budget.bytes();
}

std::optional<qint64> ArchiveExtraction::unpackCompressedTar(const Unpacking& unpacking,
                                                             qint64 layerBytes) const {
    const ParsedListing tar =
        CompressedTar(m_session, unpacking.archive, m_probe)
            .unpack(unpacking.output, unpacking.stage, layerBytes, unpacking.progress,
                    unpacking.context, unpacking.operation);
    if (!tar.declaresAllSizes)
        return std::nullopt;
    return tar.totalBytes;
}

namespace {

// What one share of the on-disk check has counted.
struct Tally {
    qint64 count = 0;
    qint64 bytes = 0;
};

void addTally(Tally& tally, const Tally& part, std::optional<qint64> byteLimit) {
    tally.count += part.count;
    if (tally.count > EngineLimits::entryLimit)
        throw EngineError::invalidInput(EngineMessages::tooManyEntries());
    if (byteLimit &&
        (__builtin_add_overflow(tally.bytes, part.bytes, &tally.bytes) || tally.bytes > *byteLimit))
        UnpackBudget::refuseTooLarge();
}

void checkExtractedItem(const TreeWalker::Item& item, Tally& tally,
                        std::optional<qint64> byteLimit) {
    if (tally.count == EngineLimits::entryLimit)
        throw EngineError::invalidInput(EngineMessages::tooManyEntries());
    SourceChecks::rejectStatus(*item.status);
    const mode_t mode = item.status->st_mode;
    // The walk cannot see into a folder it may not read, so nothing inside would be checked.
    if (S_ISDIR(mode) && ::faccessat(AT_FDCWD, item.localPath.data(), R_OK | X_OK, AT_EACCESS) != 0)
        cannotVerify();
    if (S_ISREG(mode) && byteLimit &&
        (__builtin_add_overflow(tally.bytes, item.status->st_size, &tally.bytes) ||
         tally.bytes > *byteLimit))
        UnpackBudget::refuseTooLarge();
    ++tally.count;
}

} // namespace

void ArchiveExtraction::validateExtractedTree(const QString& root, const CancellationPoll& poll,
                                              std::optional<qint64> byteLimit) {
    std::array<Tally, SharedWalk::maxShares> tallies;
    const SharedWalk::Outcome walk =
        SharedWalk::walk(root, [&](unsigned share, const TreeWalker::Item& item) {
            poll();
            checkExtractedItem(item, tallies[share], byteLimit);
        });
    // A folder that could not be opened hid its contents from the check.
    if (!walk.started || !walk.complete)
        cannotVerify();
    Tally total;
    for (const Tally& tally : tallies)
        addTally(total, tally, byteLimit);
}

void ArchiveExtraction::test(const QString& archive, const QString& password,
                             std::stop_token stop) {
    const OperationToken operation = m_session.begin(std::move(stop));
    ArchiveListing::requireArchiveFile(archive);
    if (ArchiveNames::isCompressedTar(archive)) {
        CompressedTar(m_session, archive, m_probe).test(operation);
        return;
    }
    // The listing refuses a password that an encrypted ZIP cannot take.
    if (!ZipPassword::fits(password))
        listing().inspect(archive, password, operation);
    CompressorCommand tester;
    tester.arguments = CompressorArguments::test(archive);
    tester.password = password;
    tester.failureContext = FailureContext::reading(FailureContext::Operation::Test, archive);
    m_session.check(operation);
    ArchiveListing::runOnArchive(m_session, tester, operation, archive);
}

} // namespace vondle
