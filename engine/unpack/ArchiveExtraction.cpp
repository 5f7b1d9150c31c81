/*
 * Unpacks an archive into a staging folder next to the destination, checks what landed on disk,
 * and only then publishes it. extract() takes one of three paths: chosen members named to the
 * compressor through a list file, an uncompressed archive unpacked by the compressor while its
 * listing runs beside it, or a compressed stream decoded by the engine. A TAR holding metadata
 * records or possible pax-sparse members switches to the engine's own reading, which discards the
 * compressor's output and unpacks again. Every path ends in validateExtractedTree(), which walks
 * the result in shares and holds it to the entry limit, a byte limit and the listed file sizes.
 * test() makes the same split, writing only into a temporary stage.
 */
#include "engine/unpack/ArchiveExtraction.h"

#include "engine/EngineError.h"
#include "engine/EngineLimits.h"
#include "engine/EngineMessages.h"
#include "engine/ZipPassword.h"
#include "engine/files/ArchiveNames.h"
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
#include "engine/unpack/CompressedTar.h"
#include "engine/unpack/LegacyNameRenamer.h"
#include "engine/unpack/SparseExpander.h"
#include "engine/unpack/TarReading.h"
#include "engine/unpack/UnpackBudget.h"

#include <QDir>
#include <QFile>

#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vondle {

namespace {

// Every case where the unpacked tree cannot be fully confirmed ends in this same failure.
[[noreturn]] void cannotVerify() {
    throw EngineError::failed(EngineMessages::cannotVerifyUnpacked());
}

} // namespace

ArchiveExtraction::ArchiveExtraction(CompressorSession& session, CapacityProbe probe)
    : m_session(session)
    , m_probe(std::move(probe)) {}

ArchiveListing ArchiveExtraction::listing() const {
    // Each listing carries the name encoding set on this extraction.
    ArchiveListing listing(m_session, m_probe);
    listing.setNameEncoding(m_nameEncoding);
    return listing;
}

CapacityProbe ArchiveExtraction::defaultProbe() {
    return ArchiveListing::defaultProbe();
}

QString ArchiveExtraction::extract(const QString& archive, const QString& destination,
                                   const QString& password, const ProgressCallback& progress,
                                   std::stop_token stop, NameCollision collision,
                                   const QStringList& members) {
    // The token ties every later m_session.check() and cancellation poll to this stop request.
    const OperationToken operation = m_session.begin(std::move(stop));
    // Refuse is checked before anything is staged; the other collision modes are applied at
    // publication.
    if (collision == NameCollision::Refuse && PathTools::itemExists(destination))
        throw EngineError::invalidInput(EngineMessages::targetExists());
    ArchiveListing::requireArchiveFile(archive);
    const StreamLayer::Format format = StreamLayer::of(archive);
    const ChosenMembers chosen(members);
    chosen.requireListable();
    // A compressed stream is unpacked as it is read, in the engine's own way, which takes all.
    if (!chosen.isEmpty() && format != StreamLayer::Format::None)
        throw EngineError::invalidInput(EngineMessages::partialUnpackUnsupported());
    // Free space is probed on the destination's parent, where the stage folder is also made.
    const QString parent = PathTools::parentPath(destination);
    // What is known before anything is written: for a compressed stream, the size that its
    // layer declares (what it holds is listed in the unpacking pass); for any other archive,
    // only the free space, which its listing's total is held to once it has been read.
    qint64 total = 0;
    qint64 available = 0;
    // available stays 0 on the compressed path, which never calls begin().
    if (format == StreamLayer::Format::None) {
        available = m_probe(parent);
    } else {
        total = CompressedTar(m_session, archive, format, m_probe, m_nameEncoding)
                    .layer(operation)
                    .totalBytes;
        DiskSpace::checkCapacity(m_probe(parent), DiskSpace::requiredSpace(total));
    }

    const StageFolder stage = StageFolder::make(parent);
    const QString extracted = stage.filePath(QStringLiteral("extracted"));
    PathTools::makeFolder(extracted);
    const FailureContext context = FailureContext::extracting(archive, destination, stage.path());
    const Unpacking unpacking{archive, extracted, stage.path(), progress, context, operation};
    Unpacked unpacked;
    // Chosen members reach here only for an uncompressed archive, as checked above.
    if (!chosen.isEmpty()) {
        unpacked = unpackChosen(unpacking, password, available, chosen);
        total = unpacked.contents.totalBytes;
    } else if (format == StreamLayer::Format::None) {
        unpacked = unpackListed(unpacking, password, available);
        total = unpacked.contents.totalBytes;
    } else {
        // With no listing yet, progress is announced against the size the layer declared.
        notify(progress, ArchiveProgress::phaseNotice(QStringLiteral("正在解压"), total));
        unpacked = unpackStream(unpacking, format, total);
    }

    const CancellationPoll poll = m_session.cancellationPoll(operation);
    // Renaming and the size check run on the tree as it will be published.
    LegacyNameRenamer::apply(extracted, unpacked.contents, poll);
    const ListedSizes sizes(unpacked.contents);
    validateExtractedTree(extracted, poll, unpacked.byteLimit, &sizes);
    // A cancellation that arrives during the walk still stops the run before anything reaches the
    // destination.
    m_session.check(operation);
    const QString published = Publication::publishFolder(extracted, destination, collision);
    notify(progress, ArchiveProgress::completion(QStringLiteral("解压完成"), total));
    return published;
}

namespace {

// A listing the compressor's own reading of the file would get wrong (see TarReading): the
// unpacking that ran beside it is undone and the file is unpacked in the engine's way.
struct OwnReading {
    ParsedListing listing;
};

bool needsOwnReading(const ParsedListing& listing) {
    // Only a TAR with metadata records or possible pax-sparse members needs it.
    return listing.type == "tar" && (listing.metadataRecords > 0 || listing.mayHoldPaxSparse);
}

} // namespace

ArchiveExtraction::Unpacked ArchiveExtraction::unpackListed(const Unpacking& unpacking,
                                                            const QString& password,
                                                            qint64 available) const {
    const QString& archive = unpacking.archive;
    const CompressorCommand unpacker = unpackerCommand(
        unpacking, CompressorArguments::extract(archive, unpacking.output), password, {});
    const ArchiveListing lister = listing();
    ParsedListing contents;
    // The callback runs once the listing text is complete. It screens the listing, checks capacity
    // against its total, and returns a byte cap only when every size was declared. When own
    // reading is needed, it throws OwnReading out of runBeside, which is caught below.
    const auto listed = [&](const QByteArray& text, CompressorPair::Writer& writer) {
        ParsedListing screened = lister.screen(text, password, archive);
        if (needsOwnReading(screened))
            throw OwnReading{std::move(screened)};
        begin(unpacking, available, screened.totalBytes);
        writer.setTotalBytes(screened.totalBytes);
        contents = std::move(screened);
        return contents.declaresAllSizes ? std::optional(contents.totalBytes) : std::nullopt;
    };
    try {
        m_session.check(unpacking.operation);
        const UnpackBudget budget =
            UnpackBudget::ofFreeSpace(unpacking.stage, m_probe)
                .runBeside(m_session, ArchiveListing::listingCommand(archive, password, archive),
                           unpacker, unpacking.operation, unpacking.output, listed);
        // contents is filled only by the callback, so it is read after the budget has run.
        return unpackedWithin(std::move(contents), budget);
    } catch (OwnReading& own) {
        return unpackOwnReading(unpacking, password, available, std::move(own.listing));
    }
}

ArchiveExtraction::Unpacked ArchiveExtraction::unpackChosen(const Unpacking& unpacking,
                                                            const QString& password,
                                                            qint64 available,
                                                            const ChosenMembers& chosen) const {
    // A remembered listing avoids listing the archive again.
    std::optional<ParsedListing> recalled =
        m_memo ? m_memo->recall(unpacking.archive, password, m_nameEncoding) : std::nullopt;
    const ParsedListing listed =
        recalled ? std::move(*recalled)
                 : listing().inspect(unpacking.archive, password, unpacking.operation);
    // Members the engine writes itself or renames after the compressor (TAR records and sparse
    // members, legacy names) are not named to the compressor as it lists them.
    if (needsOwnReading(listed) || !listed.sparseMembers.isEmpty() ||
        !listed.storedNames.isEmpty() || !listed.byteNames.isEmpty())
        throw EngineError::invalidInput(EngineMessages::partialUnpackUnsupported());
    ParsedListing contents = chosen.select(listed);
    begin(unpacking, available, contents.totalBytes);
    // The list file sits in the stage, so it goes with the stage folder.
    const QString listFile = PathTools::join(unpacking.stage, QStringLiteral("chosen-members"));
    chosen.writeListFile(listFile);

    const UnpackBudget budget = UnpackBudget::forListing(contents, unpacking.stage, m_probe);
    const CompressorCommand command = unpackerCommand(
        unpacking,
        CompressorArguments::extractListed(unpacking.archive, unpacking.output, listFile), password,
        contents.totalBytes);
    m_session.check(unpacking.operation);
    budget.run(m_session, command, unpacking.operation, unpacking.output);
    return unpackedWithin(std::move(contents), budget);
}

ArchiveExtraction::Unpacked ArchiveExtraction::unpackOwnReading(const Unpacking& unpacking,
                                                                const QString& password,
                                                                qint64 available,
                                                                ParsedListing listing) const {
    // What the compressor wrote meanwhile goes (a folder left behind stops makeFolder); the
    // listing has passed every rule so far.
    removeTree(unpacking.output);
    PathTools::makeFolder(unpacking.output);
    const QString& archive = unpacking.archive;
    // The listing gains the sparse members found by a separate scan of the archive before its
    // total is used.
    TarReading::withSparseMembers(listing, [&] {
        return TarReading::sparseMembers(
            m_session, archive, FailureContext::reading(FailureContext::Operation::List, archive),
            unpacking.operation);
    });
    begin(unpacking, available, listing.totalBytes);
    return unpackFile(unpacking, archive, password, listing);
}

ArchiveExtraction::Unpacked ArchiveExtraction::unpackFile(const Unpacking& unpacking,
                                                          const QString& file,
                                                          const QString& password,
                                                          const ParsedListing& contents) const {
    const UnpackBudget budget = UnpackBudget::forListing(contents, unpacking.stage, m_probe);
    // A TAR with records goes through TarReading::unpackWithoutRecords rather than the
    // compressor's plain extract; sparse members are expanded after either route.
    if (contents.type == "tar" && contents.metadataRecords > 0) {
        TarReading::unpackWithoutRecords(m_session, file, budget, unpacking.output, unpacking.stage,
                                         unpacking.context, unpacking.operation);
    } else {
        const CompressorCommand command =
            unpackerCommand(unpacking, CompressorArguments::extract(file, unpacking.output),
                            password, contents.totalBytes);
        m_session.check(unpacking.operation);
        budget.run(m_session, command, unpacking.operation, unpacking.output);
    }
    expandSparseMembers(unpacking, contents);
    return unpackedWithin(contents, budget);
}

CompressorCommand ArchiveExtraction::unpackerCommand(const Unpacking& unpacking,
                                                     QStringList arguments, const QString& password,
                                                     std::optional<qint64> totalBytes) {
    CompressorCommand command;
    command.arguments = std::move(arguments);
    command.writableRoot = unpacking.stage;
    command.failureContext = unpacking.context;
    command.password = password;
    command.phase = QStringLiteral("正在解压");
    command.totalBytes = totalBytes;
    command.progress = unpacking.progress;
    return command;
}

void ArchiveExtraction::begin(const Unpacking& unpacking, qint64 available, qint64 bytes) {
    DiskSpace::checkCapacity(available, DiskSpace::requiredSpace(bytes));
    notify(unpacking.progress, ArchiveProgress::phaseNotice(QStringLiteral("正在解压"), bytes));
}

ArchiveExtraction::Unpacked ArchiveExtraction::unpackedWithin(ParsedListing contents,
                                                              const UnpackBudget& budget) {
    // The byte limit passes on only when the budget declared one; otherwise the tree check sums no
    // bytes.
    const std::optional<qint64> limit =
        budget.declared() ? std::optional(budget.bytes()) : std::nullopt;
    return {std::move(contents), limit};
}

void ArchiveExtraction::expandSparseMembers(const Unpacking& unpacking,
                                            const ParsedListing& contents) const {
    if (!contents.sparseMembers.isEmpty())
        SparseExpander::expand(unpacking.output, contents.sparseMembers,
                               m_session.cancellationPoll(unpacking.operation));
}

ArchiveExtraction::Unpacked ArchiveExtraction::unpackStream(const Unpacking& unpacking,
                                                            StreamLayer::Format format,
                                                            qint64 layerBytes) const {
    const CompressedTar stream(m_session, unpacking.archive, format, m_probe, m_nameEncoding);
    const CompressedTar::Found found =
        stream.unpack(unpacking.output, unpacking.stage, layerBytes, unpacking.progress,
                      unpacking.context, unpacking.operation);
    // found.inner decides whether the stream content is already unpacked (Tar), needs a decoded
    // copy (Cpio, disc image) or is a single file.
    switch (found.inner) {
    case StreamLayer::Inner::Tar:
        return unpackedTar(unpacking, stream, found);
    case StreamLayer::Inner::Cpio:
    case StreamLayer::Inner::DiscImage:
        return unpackDecoded(unpacking, stream);
    case StreamLayer::Inner::File:
        break;
    }
    if (format != StreamLayer::Format::Lzip) {
        // For a single file in any layer but lzip, the compressor unpacks the archive directly.
        const ParsedListing file =
            listing().inspectFile(unpacking.archive, {}, unpacking.operation, unpacking.archive);
        return unpackFile(unpacking, unpacking.archive, {}, file);
    }
    // The compressor cannot read lzip: the engine's decoder writes the one file itself.
    const ParsedListing file = ArchiveListing::lzipFile(unpacking.archive);
    // The lzip listing holds one entry, and its path under output is where the decoder writes.
    stream.decodeTo(PathTools::join(unpacking.output, file.entries.first().path), unpacking.stage,
                    unpacking.context, unpacking.operation);
    return {file, std::nullopt};
}

ArchiveExtraction::Unpacked
ArchiveExtraction::unpackedTar(const Unpacking& unpacking, const CompressedTar& stream,
                               const CompressedTar::Found& found) const {
    // Records that the compressor would write as files must be left out of its stream, which
    // takes a file to read twice: what it wrote goes, and the TAR is decoded once more.
    if (found.misread || found.tar.metadataRecords > 0) {
        removeTree(unpacking.output);
        PathTools::makeFolder(unpacking.output);
        return unpackDecoded(unpacking, stream);
    }
    ParsedListing contents = found.tar;
    // Sparse members come from the stream's own scan and are expanded in place.
    TarReading::withSparseMembers(
        contents, [&] { return stream.sparseMembers(unpacking.context, unpacking.operation); });
    expandSparseMembers(unpacking, contents);
    const std::optional<qint64> byteLimit =
        contents.declaresAllSizes ? std::optional(contents.totalBytes) : std::nullopt;
    return {std::move(contents), byteLimit};
}

ArchiveExtraction::Unpacked ArchiveExtraction::unpackDecoded(const Unpacking& unpacking,
                                                             const CompressedTar& stream) const {
    // Beside "extracted", in the same staging folder, for as long as the unpacking takes.
    const QString decoded =
        PathTools::join(unpacking.stage, QStringLiteral("decoded-") +
                                             ArchiveListing::decodedName(unpacking.archive));
    stream.decodeTo(decoded, unpacking.stage, unpacking.context, unpacking.operation);
    const ParsedListing contents =
        listing().inspectFile(decoded, {}, unpacking.operation, unpacking.archive);
    const Unpacked unpacked = unpackFile(unpacking, decoded, {}, contents);
    // The decoded copy is removed only after a successful unpacking, and a failed unlink throws.
    if (::unlink(QFile::encodeName(decoded).constData()) != 0)
        throwFileError("unlink", decoded);
    return unpacked;
}

namespace {

// What one share of the on-disk check has counted.
struct Tally {
    qint64 count = 0;
    qint64 bytes = 0;
    qint64 listedFiles = 0; // files the listing named, met with their sizes
};

void addTally(Tally& tally, const Tally& part, std::optional<qint64> byteLimit) {
    // Bytes are summed only when a limit exists, matching checkExtractedItem(), and an overflowing
    // sum is refused as too large.
    tally.count += part.count;
    tally.listedFiles += part.listedFiles;
    if (tally.count > EngineLimits::entryLimit)
        throw EngineError::invalidInput(EngineMessages::tooManyEntries());
    if (byteLimit &&
        (__builtin_add_overflow(tally.bytes, part.bytes, &tally.bytes) || tally.bytes > *byteLimit))
        UnpackBudget::refuseTooLarge();
}

// What every share of the check holds its items to.
struct Expected {
    std::optional<qint64> byteLimit;
    const ListedSizes* sizes = nullptr;
    qsizetype rootLength = 0; // of the root's path and its slash, in every item's path
};

void checkExtractedItem(const TreeWalker::Item& item, Tally& tally, const Expected& expected) {
    // Checked before the increment, so one share alone never passes entryLimit; addTally() checks
    // the combined count afterwards.
    if (tally.count == EngineLimits::entryLimit)
        throw EngineError::invalidInput(EngineMessages::tooManyEntries());
    SourceChecks::rejectStatus(*item.status);
    const mode_t mode = item.status->st_mode;
    // The walk cannot see into a folder it may not read, so nothing inside would be checked.
    if (S_ISDIR(mode) && ::faccessat(AT_FDCWD, item.localPath.data(), R_OK | X_OK, AT_EACCESS) != 0)
        cannotVerify();
    if (S_ISREG(mode) && expected.byteLimit &&
        (__builtin_add_overflow(tally.bytes, item.status->st_size, &tally.bytes) ||
         tally.bytes > *expected.byteLimit))
        UnpackBudget::refuseTooLarge();
    if (S_ISREG(mode) && expected.sizes) {
        // The path is made relative to root by dropping rootLength bytes. Example: root
        // "/s/extracted" gives 13, so "/s/extracted/a/b" becomes "a/b".
        const std::optional<qint64> listed =
            expected.sizes->sizeOf(item.localPath.sliced(expected.rootLength));
        if (listed && *listed != item.status->st_size)
            cannotVerify();
        // Matched files are compared with fileCount() after the walk, so a listed file missing on
        // disk fails the check.
        tally.listedFiles += listed ? 1 : 0;
    }
    ++tally.count;
}

} // namespace

void ArchiveExtraction::validateExtractedTree(const QString& root, const CancellationPoll& poll,
                                              std::optional<qint64> byteLimit,
                                              const ListedSizes* sizes) {
    // Measured in encoded bytes, because localPath holds encoded bytes.
    const Expected expected{byteLimit, sizes, QFile::encodeName(root).size() + 1};
    // Each share writes only its own tally, and all shares are summed after the walk.
    std::array<Tally, SharedWalk::maxShares> tallies;
    const SharedWalk::Outcome walk =
        SharedWalk::walk(root, [&](unsigned share, const TreeWalker::Item& item) {
            poll();
            checkExtractedItem(item, tallies[share], expected);
        });
    // A folder that could not be opened hid its contents from the check.
    if (!walk.started || !walk.complete)
        cannotVerify();
    Tally total;
    for (const Tally& tally : tallies)
        addTally(total, tally, byteLimit);
    if (sizes && total.listedFiles != sizes->fileCount())
        cannotVerify();
}

void ArchiveExtraction::test(const QString& archive, const QString& password,
                             std::stop_token stop) {
    const OperationToken operation = m_session.begin(std::move(stop));
    ArchiveListing::requireArchiveFile(archive);
    const StreamLayer::Format format = StreamLayer::of(archive);
    if (format != StreamLayer::Format::None) {
        testStream(archive, format, operation);
        return;
    }
    // The listing refuses a password that an encrypted ZIP cannot take.
    if (!ZipPassword::fits(password))
        listing().inspect(archive, password, operation);
    testFile(archive, password, operation, archive);
}

void ArchiveExtraction::testFile(const QString& file, const QString& password,
                                 const OperationToken& operation, const QString& archive) const {
    CompressorCommand tester;
    tester.arguments = CompressorArguments::test(file);
    tester.password = password;
    tester.failureContext = FailureContext::reading(FailureContext::Operation::Test, archive);
    m_session.check(operation);
    ArchiveListing::runOnArchive(m_session, tester, operation, archive);
}

void ArchiveExtraction::testStream(const QString& archive, StreamLayer::Format format,
                                   const OperationToken& operation) const {
    const CompressedTar stream(m_session, archive, format, m_probe, m_nameEncoding);
    const CompressedTar::Found found = stream.test(operation);
    // A TAR that the stream test read correctly needs nothing more.
    if (found.inner == StreamLayer::Inner::Tar && !found.misread)
        return;
    // A single non-lzip file is tested by the compressor on the archive itself.
    if (found.inner == StreamLayer::Inner::File && format != StreamLayer::Format::Lzip) {
        testFile(archive, {}, operation, archive);
        return;
    }
    // Decoded once in full: the decoder checks the stream, the compressor what it holds.
    const StageFolder stage = StageFolder::make(QDir::tempPath());
    FailureContext context = FailureContext::reading(FailureContext::Operation::Test, archive);
    context.stage = stage.path();
    const QString decoded = stage.filePath(ArchiveListing::decodedName(archive));
    stream.decodeTo(decoded, stage.path(), context, operation);
    // For a single file, decoding it is the whole test.
    if (found.inner == StreamLayer::Inner::File)
        return;
    // A TAR that the compressor could not read as it streamed passes the listing rules too.
    if (found.misread)
        listing().inspectFile(decoded, {}, operation, archive);
    testFile(decoded, {}, operation, archive);
}

} // namespace vondle
