#include "engine/unpack/CompressedTar.h"

#include "engine/EngineError.h"
#include "engine/EngineMessages.h"
#include "engine/ResourceFolder.h"
#include "engine/files/FileError.h"
#include "engine/files/UniqueFd.h"
#include "engine/inflater/InflaterStatus.h"
#include "engine/runner/CompressorArguments.h"
#include "engine/runner/CompressorSession.h"
#include "engine/unpack/UnpackBudget.h"

#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>

namespace vondle {

namespace {

CompressorCommand command(QStringList arguments, FailureContext context) {
    CompressorCommand result;
    result.arguments = std::move(arguments);
    result.failureContext = std::move(context);
    return result;
}

// The archive, open for reading, when it is a file that starts as gzip does.
UniqueFd openedGzip(const QString& archive) {
    // Not blocking: the path may name a pipe, which is not read here.
    UniqueFd fd(::open(QFile::encodeName(archive).constData(),
                       O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    unsigned char magic[2] = {};
    if (::pread(fd.get(), magic, sizeof magic, 0) != sizeof magic || magic[0] != 0x1f ||
        magic[1] != 0x8b)
        return {};
    return fd;
}

// The decoder's failures: damage in the user's usual words, a read error with the archive's path;
// a signal or anything else is read as the compressor's would be.
std::optional<EngineError> inflaterFailure(int status, QByteArrayView output,
                                           const QString& archive) {
    if (status == InflaterStatus::damaged)
        return EngineError::recognisedCommandFailure(EngineMessages::damagedArchive());
    if (status != InflaterStatus::readFailed)
        return std::nullopt;
    static const QRegularExpression errnoMark(QStringLiteral("errno=(\\d+)"));
    const int error = errnoMark.match(QString::fromUtf8(output)).captured(1).toInt();
    const QString reason = fileErrorReason(error).value_or(QStringLiteral("无法读取"));
    return EngineError::recognisedCommandFailure(reason + QStringLiteral("：") + archive);
}

// The decompressor of the outer layer: the engine's own decoder for gzip, several times faster
// than the compressor's and given the archive already open, the compressor ("e -so") for the
// others. No compressed layer of a TAR is encrypted, so neither gets a password.
struct LayerStream {
    UniqueFd archive; // what the decoder reads, open until the run has ended
    CompressorCommand command;
};

LayerStream layerStream(const QString& archive, const FailureContext& context, bool progress) {
    LayerStream result;
    result.archive = openedGzip(archive);
    if (!result.archive) {
        result.command = command(CompressorArguments::layerStream(archive, progress), context);
        return result;
    }
    result.command =
        command(progress ? QStringList{QStringLiteral("--progress")} : QStringList(), context);
    result.command.program = ResourceFolder::bundledInflater();
    result.command.standardInput = result.archive.get();
    result.command.failureMeaning = [archive](int status, QByteArrayView output) {
        return inflaterFailure(status, output, archive);
    };
    return result;
}

CompressorCommand tarListing(const FailureContext& context) {
    return command(CompressorArguments::streamList(), context);
}

[[noreturn]] void cannotReadTar() {
    throw EngineError::failed(QStringLiteral("无法读取 TAR.GZ 内容"));
}

// A reader gave up on the stream (the compressor's own error statuses, 1 and 2) while the
// decompressor did not, or the stream does not start as a TAR: what the layer holds is no
// readable TAR. A reader ended by a signal keeps the failure its status tells.
const CompressorPipeline::SinkJudge::Blame blameTheTar = [](qsizetype, int status) {
    if (status >= 0 && status <= 2)
        cannotReadTar();
};

// Whether a stream starts as a TAR does: a header block whose checksum is right, or the end
// marker of an empty TAR. A reader of a stream ("-si") takes anything else for an empty TAR.
bool startsAsTar(QByteArrayView head) {
    constexpr qsizetype block = 512;
    constexpr qsizetype checksumAt = 148;
    constexpr qsizetype checksumBytes = 8;
    if (head.size() < block)
        return false;
    bool zeros = true;
    unsigned sum = 0;
    int signedSum = 0;
    for (qsizetype i = 0; i < block; ++i) {
        const bool inField = i >= checksumAt && i < checksumAt + checksumBytes;
        const char byte = inField ? ' ' : head[i];
        zeros = zeros && head[i] == 0;
        sum += static_cast<unsigned char>(byte);
        signedSum += static_cast<signed char>(byte);
    }
    if (zeros)
        return true;
    bool ok = false;
    const QByteArray field =
        head.sliced(checksumAt, checksumBytes).toByteArray().replace('\0', ' ').trimmed();
    const long stored = field.toLong(&ok, 8);
    // Old writers summed the bytes as signed characters.
    return ok && (stored == static_cast<long>(sum) || stored == signedSum);
}

ParsedListing parsedTar(const QByteArray& text) {
    ParsedListing listing = ListingParser::parse(text);
    if (listing.type != "tar")
        cannotReadTar();
    return listing;
}

} // namespace

CompressedTar::CompressedTar(const CompressorSession& session, QString archive, CapacityProbe probe)
    : m_session(session)
    , m_archive(std::move(archive))
    , m_probe(std::move(probe)) {}

ParsedListing CompressedTar::list(const OperationToken& operation) const {
    const FailureContext context =
        FailureContext::reading(FailureContext::Operation::List, m_archive);
    m_session.check(operation);
    const LayerStream source = layerStream(m_archive, context, false);
    const QList<QByteArray> outputs = m_session.runPiped(source.command, {tarListing(context)},
                                                         operation, {{}, blameTheTar, startsAsTar});
    return parsedTar(outputs.first());
}

void CompressedTar::test(const OperationToken& operation) const {
    const FailureContext context =
        FailureContext::reading(FailureContext::Operation::Test, m_archive);
    const CompressorCommand tester = command(CompressorArguments::streamTest(), context);
    // The listing refuses what unpacking would refuse, in the same pass as the test.
    const auto accept = [](qsizetype sink, const QByteArray& output) {
        if (sink == 0)
            parsedTar(output);
    };
    m_session.check(operation);
    const LayerStream source = layerStream(m_archive, context, false);
    m_session.runPiped(source.command, {tarListing(context), tester}, operation,
                       {accept, blameTheTar, startsAsTar});
}

ParsedListing CompressedTar::layer(const OperationToken& operation) const {
    m_session.check(operation);
    return ListingParser::parse(
        m_session.run(command(CompressorArguments::list(m_archive),
                              FailureContext::reading(FailureContext::Operation::List, m_archive)),
                      operation));
}

ParsedListing CompressedTar::unpack(const QString& output, const QString& stage,
                                    std::optional<qint64> layerBytes,
                                    const ProgressCallback& progress, const FailureContext& context,
                                    const OperationToken& operation) const {
    LayerStream source = layerStream(m_archive, context, true);
    source.command.phase = QStringLiteral("正在解压");
    source.command.totalBytes = layerBytes;
    source.command.progress = progress;
    CompressorCommand unpacker = command(CompressorArguments::streamExtract(output), context);
    unpacker.writableRoot = stage;

    ParsedListing contents;
    const auto accept = [&contents](qsizetype sink, const QByteArray& text) {
        if (sink == 0)
            contents = parsedTar(text);
    };
    m_session.check(operation);
    // How much the TAR holds is known only once the stream has passed, so the unpacking may
    // take what the volume can spare; the tree on disk is held to the listing afterwards.
    UnpackBudget::ofFreeSpace(stage, m_probe)
        .runPiped(m_session, source.command, {tarListing(context), unpacker}, 1, operation, output,
                  {accept, blameTheTar, startsAsTar});
    return contents;
}

} // namespace vondle
