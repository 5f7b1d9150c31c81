/*
 * Runs the bundled TAR scanner on a TAR file and brings what it reports into a listing or an
 * unpack. `sparseMembers` and `unpackWithoutRecords` each open the file through `openedTar` and
 * pass the descriptor as standard input to a command that `scanner` builds; the descriptor stays
 * open until the run returns. `adopt` rewrites the entries that the scanner names as sparse,
 * matching them through `writtenForm`, and then runs `checkRules` again because the new paths and
 * sizes can break the listing's rules.
 */
#include "engine/unpack/TarReading.h"

#include "engine/EngineError.h"
#include "engine/EngineLimits.h"
#include "engine/EngineMessages.h"
#include "engine/ResourceFolder.h"
#include "engine/files/FileError.h"
#include "engine/files/UniqueFd.h"
#include "engine/runner/CompressorArguments.h"
#include "engine/runner/CompressorSession.h"
#include "engine/unpack/TarScanParser.h"
#include "engine/unpack/UnpackBudget.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>

namespace vondle {

namespace {

// Thrown when the scanner names a member that the listing does not hold.
[[noreturn]] void cannotVerify() {
    throw EngineError::failed(EngineMessages::cannotVerifyUnpacked());
}

// Not blocking: the file was checked by its path, and what is opened now may be a pipe put in
// its place since, which an open for reading would wait on for ever.
UniqueFd openedTar(const QString& file) {
    UniqueFd fd(
        ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd)
        throwFileError("open", file);
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        throwFileError("fstat", file);
    // A file of any other type is refused before the scanner reads it.
    if (!S_ISREG(status.st_mode))
        throw EngineError::invalidInput(EngineMessages::notRegularFile(file));
    return fd;
}

// A path as the compressor writes it: no empty or "." pieces.
QByteArray writtenForm(QByteArrayView path) {
    // For example, "./a//b/" gives "a/b". Both the listing's names and the scanner's paths pass
    // through this, so the two sides match even when one of them keeps such pieces.
    QByteArrayList pieces;
    for (const QByteArray& piece : path.toByteArray().split('/')) {
        if (!piece.isEmpty() && piece != ".")
            pieces.append(piece);
    }
    return pieces.join('/');
}

QByteArray entryBytes(const ParsedListing& listing, qsizetype index) {
    const auto bytes = listing.byteNames.constFind(index);
    // `byteNames` holds the raw bytes of names that are not valid UTF-8, as `adopt` keeps it;
    // other names come from their text path.
    return bytes != listing.byteNames.cend() ? *bytes : listing.entries.at(index).path.toUtf8();
}

void checkRules(const ParsedListing& listing) {
    QSet<QByteArray> keys;
    keys.reserve(listing.entries.size());
    for (qsizetype i = 0; i < listing.entries.size(); ++i) {
        // Two entries with the same collision key are refused, since unpacking one would overwrite
        // the other.
        const QByteArray key = ListingParser::collisionKey(entryBytes(listing, i));
        if (keys.contains(key))
            throw EngineError::invalidInput(
                QStringLiteral("压缩包含有同名或大小写冲突的条目，解压可能覆盖内容"));
        keys.insert(key);
    }
    // Checked after `adopt` has replaced condensed sizes with real ones.
    if (listing.totalBytes > EngineLimits::unpackedByteLimit)
        throw EngineError::invalidInput(EngineMessages::unpacksTooLarge());
}

} // namespace

CompressorCommand TarReading::scanner(const FailureContext& context) {
    CompressorCommand command;
    command.program = ResourceFolder::bundledTarScanner();
    command.failureContext = context;
    const QString archive = context.archive;
    // The archive is captured by value, so the command does not depend on `context` once it is
    // built. The scanner's exit status and output are mapped to an error.
    command.failureMeaning = [archive](int status, QByteArrayView output) {
        return TarScanParser::failureMeaning(status, output, archive);
    };
    return command;
}

QList<SparseMember> TarReading::sparseMembers(const CompressorSession& session, const QString& file,
                                              const FailureContext& context,
                                              const OperationToken& operation) {
    const UniqueFd tar = openedTar(file);
    CompressorCommand command = scanner(context);
    command.standardInput = tar.get();
    // Checked against the operation just before the run starts.
    session.check(operation);
    return TarScanParser::parse(session.run(command, operation));
}

void TarReading::adopt(ParsedListing& listing, QList<SparseMember> members) {
    if (members.isEmpty())
        return;
    QHash<QByteArray, qsizetype> entries;
    entries.reserve(listing.entries.size());
    for (qsizetype i = 0; i < listing.entries.size(); ++i)
        entries.insert(writtenForm(entryBytes(listing, i)), i);
    for (const SparseMember& member : std::as_const(members)) {
        const auto found = entries.constFind(writtenForm(member.storedPath));
        if (found == entries.cend())
            cannotVerify();
        const QByteArray real = writtenForm(member.realPath);
        // A real path made only of "." or empty pieces comes out empty and is refused, like an
        // unsafe one.
        if (real.isEmpty() || !ListingParser::isSafe(real))
            throw EngineError::invalidInput(QStringLiteral("压缩包包含不安全路径"));
        ArchiveEntry& entry = listing.entries[*found];
        // The total moves by the size difference. For example, a 4096-byte condensed entry whose
        // real size is 1 GiB adds 1 GiB minus 4096. On overflow the archive counts as too large.
        if (__builtin_add_overflow(listing.totalBytes, member.realSize - entry.size,
                                   &listing.totalBytes))
            throw EngineError::invalidInput(EngineMessages::unpacksTooLarge());
        entry.path = QString::fromUtf8(real);
        entry.size = member.realSize;
        listing.byteNames.remove(*found);
        // A name that is not valid UTF-8 keeps its bytes in `byteNames`, and its id becomes the
        // percent-encoded bytes with "/" left as it is.
        if (!real.isValidUtf8())
            listing.byteNames.insert(*found, real);
        entry.id =
            real.isValidUtf8() ? entry.path : QString::fromLatin1(real.toPercentEncoding("/"));
    }
    // Runs after every member has been applied.
    checkRules(listing);
    // The members are stored only once the checks have passed.
    listing.sparseMembers = std::move(members);
}

void TarReading::unpackWithoutRecords(const CompressorSession& session, const QString& file,
                                      const UnpackBudget& budget, const QString& output,
                                      const QString& stage, const FailureContext& context,
                                      const OperationToken& operation) {
    const UniqueFd tar = openedTar(file);
    CompressorCommand filter = scanner(context);
    // The scanner acts as a filter that drops the metadata records. Its output is piped to the
    // compressor, which extracts the stream into `output`, and writes are allowed only below
    // `stage`.
    filter.arguments = {QStringLiteral("--without-records")};
    filter.standardInput = tar.get();
    filter.phase = QStringLiteral("正在解压");
    CompressorCommand unpacker;
    unpacker.arguments = CompressorArguments::streamExtract(output);
    unpacker.failureContext = context;
    unpacker.writableRoot = stage;
    session.check(operation);
    budget.runPiped(session, filter, {unpacker}, 0, operation, output, {});
}

} // namespace vondle
