#include "engine/unpack/ArchiveExtraction.h"

#include "engine/EngineError.h"
#include "engine/EngineLimits.h"
#include "engine/EngineMessages.h"
#include "engine/ZipPassword.h"
#include "engine/files/DiskSpace.h"
#include "engine/files/FileError.h"
#include "engine/files/PathTools.h"
#include "engine/files/Publication.h"
#include "engine/files/SharedWalk.h"
#include "engine/files/StageFolder.h"
#include "engine/files/TreeWalker.h"
#include "engine/pack/SourceChecks.h"
#include "engine/runner/CompressorArguments.h"
#include "engine/runner/CompressorSession.h"
#include "engine/unpack/ArchiveListing.h"
#include "engine/unpack/LegacyNameRenamer.h"
#include "engine/unpack/UnpackBudget.h"

#include <QDir>
#include <QFile>

#include <array>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vondle {

namespace {

void removeFolder(const QString& path) {
    std::filesystem::remove_all(toFsPath(path));
}

CompressorCommand unpackCommand(QStringList arguments, const QString& stage) {
    CompressorCommand command;
    command.arguments = std::move(arguments);
    command.writableRoot = stage;
    command.phase = QStringLiteral("处理中");
    return command;
}

CompressorCommand testCommand(QStringList arguments, const QString& password,
                              FailureContext context) {
    CompressorCommand command;
    command.arguments = std::move(arguments);
    command.password = password;
    command.phase = QStringLiteral("处理中");
    command.failureContext = std::move(context);
    return command;
}

FailureContext testing(const QString& archive, const QString& stage = {}) {
    return FailureContext::reading(FailureContext::Operation::Test, archive, stage);
}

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
    const ParsedListing contents = listing().inspect(archive, password, operation);
    const qint64 total = contents.totalBytes;
    const bool compressedTar = ArchiveListing::isCompressedTar(archive);
    const QString parent = PathTools::parentPath(destination);
    // A compressed TAR holds the TAR file and its unpacked members at the same time.
    DiskSpace::checkCapacity(m_probe(parent),
                             DiskSpace::requiredSpace(total, compressedTar ? 2 : 1));

    const StageFolder stage = StageFolder::make(parent);
    const QString extracted = stage.filePath(QStringLiteral("extracted"));
    PathTools::makeFolder(extracted);
    notify(progress, ArchiveProgress::phaseNotice(QStringLiteral("正在解压"), total));

    const FailureContext context = FailureContext::extracting(archive, destination, stage.path());
    CompressorCommand first =
        unpackCommand(CompressorArguments::extract(archive, extracted), stage.path());
    first.failureContext = context;
    first.password = password;
    first.phase = QStringLiteral("正在解压");
    first.totalBytes = total;
    first.progress = progress;
    // What the compressed layer of a TAR unpacks to is never declared.
    const UnpackBudget budget = compressedTar
                                    ? UnpackBudget::ofFreeSpace(stage.path(), m_probe)
                                    : UnpackBudget::forListing(contents, stage.path(), m_probe);
    m_session.check(operation);
    budget.run(m_session, first, operation, extracted);

    std::optional<qint64> byteLimit;
    if (compressedTar)
        byteLimit = unpackInnerTar(extracted, stage, contents, operation, progress, context);
    else if (budget.declared())
        byteLimit = budget.bytes();

    LegacyNameRenamer::apply(extracted, contents, m_session.cancellationPoll(operation));
    validateExtractedTree(extracted, m_session.cancellationPoll(operation), byteLimit);
    m_session.check(operation);
    const QString published = Publication::publishFolder(extracted, destination, collision);
    notify(progress, ArchiveProgress::completion(QStringLiteral("解压完成"), total));
    return published;
}

std::optional<qint64> ArchiveExtraction::unpackInnerTar(const QString& extracted,
                                                        const StageFolder& stage,
                                                        const ParsedListing& contents,
                                                        const OperationToken& operation,
                                                        const ProgressCallback& progress,
                                                        const FailureContext& context) const {
    const std::optional<QString> tar =
        ArchiveListing::innerTarIn(extracted, contents.type == "tar");
    if (!tar)
        return std::nullopt;
    const QString unpacked = stage.filePath(QStringLiteral("unpacked"));
    PathTools::makeFolder(unpacked);
    CompressorCommand second =
        unpackCommand(CompressorArguments::innerExtract(*tar, unpacked), stage.path());
    second.failureContext = context;
    second.phase = QStringLiteral("正在解开 TAR（第 2/2 步）");
    second.totalBytes = contents.totalBytes;
    second.progress = progress;
    const UnpackBudget budget = UnpackBudget::forListing(contents, stage.path(), m_probe);
    m_session.check(operation);
    budget.run(m_session, second, operation, unpacked);
    removeFolder(extracted);
    PathTools::moveNoReplace(unpacked, extracted);
    if (!budget.declared())
        return std::nullopt;
    return budget.bytes();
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
    const bool compressedTar = ArchiveListing::isCompressedTar(archive);
    ParsedListing contents;
    // The listing refuses a password that an encrypted ZIP cannot take.
    if (compressedTar || !ZipPassword::fits(password))
        contents = listing().inspect(archive, password, operation);
    m_session.check(operation);
    m_session.run(testCommand(CompressorArguments::test(archive), password, testing(archive)),
                  operation);
    if (!compressedTar)
        return;

    // The listing swept the temporary folder moments ago. The layer goes into a folder of its
    // own: the staging folder also holds its lock file.
    const StageFolder stage = StageFolder::make(QDir::tempPath(), StageFolder::Sweep::Skip);
    const QString layer = stage.filePath(QStringLiteral("layer"));
    PathTools::makeFolder(layer);
    const FailureContext inner = testing(archive, stage.path());
    CompressorCommand unpack =
        unpackCommand(CompressorArguments::extractLayer(archive, layer), stage.path());
    unpack.failureContext = inner;
    m_session.check(operation);
    UnpackBudget::ofFreeSpace(stage.path(), m_probe).run(m_session, unpack, operation, layer);
    const std::optional<QString> tar = ArchiveListing::innerTarIn(layer, contents.type == "tar");
    if (!tar)
        throw EngineError::failed(QStringLiteral("无法校验内层 TAR"));
    m_session.check(operation);
    m_session.run(testCommand(CompressorArguments::innerTest(*tar), {}, inner), operation);
}

} // namespace vondle
