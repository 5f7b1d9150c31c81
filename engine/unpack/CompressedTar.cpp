#include "engine/unpack/CompressedTar.h"

#include "engine/EngineError.h"
#include "engine/EngineMessages.h"
#include "engine/ResourceFolder.h"
#include "engine/decompressor/DecompressorStatus.h"
#include "engine/files/ArchiveNames.h"
#include "engine/files/FileError.h"
#include "engine/files/UniqueFd.h"
#include "engine/runner/CompressorArguments.h"
#include "engine/runner/CompressorSession.h"
#include "engine/unpack/TarReading.h"
#include "engine/unpack/TarScanParser.h"
#include "engine/unpack/UnpackBudget.h"

#include <QFile>
#include <QRegularExpression>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace vondle {

namespace {

CompressorCommand command(QStringList arguments, FailureContext context) {
    CompressorCommand result;
    result.arguments = std::move(arguments);
    result.failureContext = std::move(context);
    return result;
}

// The archive, open for reading, when it is a regular file.
UniqueFd openedArchive(const QString& archive) {
    // Not blocking: the path may name a pipe, which is not read here.
    UniqueFd fd(::open(QFile::encodeName(archive).constData(),
                       O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return fd;
}

// The decoder's failures: damage in the user's usual words, a read error with the archive's path;
// a signal or anything else is read as the compressor's would be.
std::optional<EngineError> decoderFailure(int status, QByteArrayView output,
                                          const QString& archive) {
    if (status == DecompressorStatus::damaged)
        return EngineError::recognisedCommandFailure(EngineMessages::damagedArchive());
    if (status != DecompressorStatus::readFailed)
        return std::nullopt;
    static const QRegularExpression errnoMark(QStringLiteral("errno=(\\d+)"));
    const int error = errnoMark.match(QString::fromUtf8(output)).captured(1).toInt();
    const QString reason = fileErrorReason(error).value_or(QStringLiteral("无法读取"));
    return EngineError::recognisedCommandFailure(reason + QStringLiteral("：") + archive);
}

// The decoder of the outer layer: the engine's own for gzip (several times faster than the
// compressor's) and lzip (which the compressor does not read), given the archive already open;
// the compressor ("e -so") for the others. No compressed layer is encrypted, so neither gets a
// password.
struct LayerStream {
    UniqueFd archive; // what the decoder reads, open until the run has ended
    CompressorCommand command;
};

LayerStream layerStream(const QString& archive, StreamLayer::Format format,
                        const FailureContext& context, bool progress) {
    LayerStream result;
    if (StreamLayer::decodedByEngine(format))
        result.archive = openedArchive(archive);
    if (!result.archive) {
        result.command = command(
            CompressorArguments::layerStream(archive, StreamLayer::typeName(format), progress),
            context);
        return result;
    }
    result.command =
        command(progress ? QStringList{QStringLiteral("--progress")} : QStringList(), context);
    result.command.program = ResourceFolder::bundledDecompressor();
    result.command.standardInput = result.archive.get();
    result.command.failureMeaning = [archive](int status, QByteArrayView output) {
        return decoderFailure(status, output, archive);
    };
    return result;
}

CompressorCommand tarListing(const FailureContext& context) {
    return command(CompressorArguments::streamList(), context);
}

[[noreturn]] void cannotReadTar() {
    throw EngineError::failed(QStringLiteral("无法读取 TAR.GZ 内容"));
}

// A stream that was looked into and holds no TAR: thrown out of the run, which had written
// nothing, once every child has ended.
struct NoTar {
    QByteArray head;
};

// The compressor could not read the TAR as it streamed, though it may from a file: a reader
// crashed (the compressor's TAR reader does on old GNU sparse members from a pipe), or the
// unpacking reader could not make a folder where a file of the same name stood, or the other way
// round, which the listing rules leave only to records that it writes as files of their own (an
// access list under its folder's name).
struct Misread {};

bool metFileInTheWay(QByteArrayView output) {
    return output.contains("errno=17") || output.contains("errno=20");
}

bool crashed(int status) {
    return status == 128 + SIGSEGV || status == 128 + SIGBUS || status == 128 + SIGABRT ||
           status == 128 + SIGILL || status == 128 + SIGFPE;
}

// In a run that unpacks, the second reader; the first lists.
constexpr qsizetype unpackingSink = 1;

// How a run judges the stream's start and its readers' ends. A reader gave up on the stream (the
// compressor's own error statuses, 1 and 2) while the decoder did not, or the stream does not
// start as a TAR: what the layer holds is no readable TAR. A reader ended by a signal keeps the
// failure its status tells. Where any content is welcome, a stream that does not start with a
// TAR header is no failure: the run ends, having written nothing, and the caller learns its head.
class StreamJudge {
public:
    // `anyContent`: the stream may hold something else than a TAR.
    explicit StreamJudge(bool anyContent)
        : m_anyContent(anyContent)
        , m_head(std::make_shared<QByteArray>()) {}

    CompressorPipeline::SinkJudge with(CompressorPipeline::SinkJudge::Accept accept) const {
        const auto head = m_head;
        const bool anyContent = m_anyContent;
        return {std::move(accept),
                [head, anyContent](qsizetype sink, int status, QByteArrayView output) {
                    if (anyContent && !StreamLayer::startsAsTar(*head, true))
                        throw NoTar{*head};
                    if (crashed(status) || (sink == unpackingSink && metFileInTheWay(output)))
                        throw Misread{};
                    if (status >= 0 && status <= 2)
                        cannotReadTar();
                },
                [head, anyContent](QByteArrayView start) {
                    *head = start.toByteArray();
                    return StreamLayer::startsAsTar(start, anyContent);
                }};
    }

private:
    bool m_anyContent;
    std::shared_ptr<QByteArray> m_head;
};

// Runs `work`, which returns the TAR's listing, and tells what the stream held.
template <class Work>
CompressedTar::Found found(const QString& archive, Work&& work) {
    try {
        return {StreamLayer::Inner::Tar, work(), false};
    } catch (const NoTar& noTar) {
        return {StreamLayer::innerOf(noTar.head, archive), {}, false};
    } catch (const Misread&) {
        return {StreamLayer::Inner::Tar, {}, true};
    }
}

} // namespace

CompressedTar::CompressedTar(const CompressorSession& session, QString archive,
                             StreamLayer::Format format, CapacityProbe probe,
                             NameEncoding::Choice names)
    : m_session(session)
    , m_archive(std::move(archive))
    , m_format(format)
    , m_probe(std::move(probe))
    , m_names(names) {}

bool CompressedTar::namedTar() const {
    return ArchiveNames::isCompressedTar(m_archive);
}

ParsedListing CompressedTar::parsedTar(const QByteArray& text) const {
    ParsedListing listing = ListingParser::parse(text, m_names);
    if (listing.type != "tar")
        cannotReadTar();
    return listing;
}

CompressedTar::Found CompressedTar::list(const OperationToken& operation) const {
    const FailureContext context =
        FailureContext::reading(FailureContext::Operation::List, m_archive);
    return found(m_archive, [&] {
        m_session.check(operation);
        const LayerStream source = layerStream(m_archive, m_format, context, false);
        const QList<QByteArray> outputs = m_session.runPiped(
            source.command, {tarListing(context)}, operation, StreamJudge(!namedTar()).with({}));
        ParsedListing contents = parsedTar(outputs.first());
        TarReading::withSparseMembers(contents, [&] { return sparseMembers(context, operation); });
        return contents;
    });
}

CompressedTar::Found CompressedTar::test(const OperationToken& operation) const {
    const FailureContext context =
        FailureContext::reading(FailureContext::Operation::Test, m_archive);
    const CompressorCommand tester = command(CompressorArguments::streamTest(), context);
    return found(m_archive, [&] {
        ParsedListing contents;
        // The listing refuses what unpacking would refuse, in the same pass as the test.
        const auto accept = [&contents, this](qsizetype sink, const QByteArray& output) {
            if (sink == 0)
                contents = parsedTar(output);
        };
        m_session.check(operation);
        const LayerStream source = layerStream(m_archive, m_format, context, false);
        m_session.runPiped(source.command, {tarListing(context), tester}, operation,
                           StreamJudge(!namedTar()).with(accept));
        TarReading::withSparseMembers(contents, [&] { return sparseMembers(context, operation); });
        return contents;
    });
}

ParsedListing CompressedTar::layer(const OperationToken& operation) const {
    // Only gzip and xz state what they hold; the compressor cannot open lzip at all.
    if (m_format != StreamLayer::Format::Gzip && m_format != StreamLayer::Format::Xz)
        return {};
    m_session.check(operation);
    return ListingParser::parse(
        m_session.run(command(CompressorArguments::list(m_archive),
                              FailureContext::reading(FailureContext::Operation::List, m_archive)),
                      operation));
}

CompressedTar::Found CompressedTar::unpack(const QString& output, const QString& stage,
                                           std::optional<qint64> layerBytes,
                                           const ProgressCallback& progress,
                                           const FailureContext& context,
                                           const OperationToken& operation) const {
    LayerStream source = layerStream(m_archive, m_format, context, true);
    source.command.phase = QStringLiteral("正在解压");
    source.command.totalBytes = layerBytes;
    source.command.progress = progress;
    CompressorCommand unpacker = command(CompressorArguments::streamExtract(output), context);
    unpacker.writableRoot = stage;
    return found(m_archive, [&] {
        ParsedListing contents;
        const auto accept = [&contents, this](qsizetype sink, const QByteArray& text) {
            if (sink == 0)
                contents = parsedTar(text);
        };
        m_session.check(operation);
        // How much the TAR holds is known only once the stream has passed, so the unpacking may
        // take what the volume can spare; the tree on disk is held to the listing afterwards.
        UnpackBudget::ofFreeSpace(stage, m_probe)
            .runPiped(m_session, source.command, {tarListing(context), unpacker}, 1, operation,
                      output, StreamJudge(!namedTar()).with(accept));
        return contents;
    });
}

QList<SparseMember> CompressedTar::sparseMembers(const FailureContext& context,
                                                 const OperationToken& operation) const {
    m_session.check(operation);
    const LayerStream source = layerStream(m_archive, m_format, context, false);
    return TarScanParser::parse(
        m_session.runPiped(source.command, {TarReading::scanner(context)}, operation).first());
}

void CompressedTar::decodeTo(const QString& file, const QString& stage,
                             const FailureContext& context, const OperationToken& operation) const {
    const UniqueFd target(::open(QFile::encodeName(file).constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!target)
        throwFileError("open", file);
    LayerStream source = layerStream(m_archive, m_format, context, false);
    source.command.standardOutput = target.get();
    m_session.check(operation);
    UnpackBudget::ofFreeSpace(stage, m_probe).run(m_session, source.command, operation, stage);
}

} // namespace vondle
