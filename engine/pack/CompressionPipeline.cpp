/*
 * Carries one compression from request to published archive. compress checks the request, makes a
 * staging folder beside the destination, then runs survey, stageInputs, pack and publish in that
 * order, each taking the same Job and the Survey made first. The survey's snapshot of the sources
 * is taken again when the compressor fails and before anything is published, so a change to the
 * sources becomes a refusal instead of an archive. Between phases the session's operation is
 * checked and the cancellation poll is run. Refusals are thrown as invalid-input EngineErrors.
 */
#include "engine/pack/CompressionPipeline.h"

#include "engine/EngineError.h"
#include "engine/EngineMessages.h"
#include "engine/ResourceFolder.h"
#include "engine/ZipPassword.h"
#include "engine/files/DiskSpace.h"
#include "engine/files/FileError.h"
#include "engine/files/PathTools.h"
#include "engine/files/Publication.h"
#include "engine/files/StageFolder.h"
#include "engine/files/UniqueFd.h"
#include "engine/pack/FileCopier.h"
#include "engine/pack/SourceChecks.h"
#include "engine/runner/CompressorArguments.h"
#include "engine/runner/CompressorSession.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>

namespace vondle {

namespace {

// Both overloads throw and never return, so a refusal can end any branch; this one reads its
// message as UTF-8.
[[noreturn]] void refuse(const char* message) {
    throw EngineError::invalidInput(QString::fromUtf8(message));
}

[[noreturn]] void refuse(const QString& message) {
    throw EngineError::invalidInput(message);
}

} // namespace

CompressionPipeline::CompressionPipeline(CompressorSession& session)
    : m_session(session) {}

// The checks run in a fixed order and the first failing one throws, so a request with several
// problems reports only the earliest: the password problem first, then empty inputs, a level
// outside 0 to 9, a negative volume size, and last a password or volumes on a format without them.
// A volume size of 0 means a single archive.
void CompressionPipeline::validate(const QStringList& inputs, const ArchiveOptions& options) {
    if (const QString problem = ZipPassword::compressionProblem(options); !problem.isEmpty())
        refuse(problem);
    if (inputs.isEmpty())
        refuse("请先选择文件");
    if (options.level < 0 || options.level > 9)
        refuse("压缩等级应为 0–9");
    if (options.volumeMB < 0)
        refuse("分卷大小无效");
    if (!options.password.isEmpty() && !supportsPassword(options.format))
        refuse("此格式不支持密码");
    if (options.volumeMB != 0 && !supportsVolumes(options.format))
        refuse("此格式不支持分卷");
}

QStringList CompressionPipeline::compress(const QStringList& givenInputs,
                                          const QString& destination, const ArchiveOptions& options,
                                          const ProgressCallback& progress, std::stop_token stop,
                                          NameCollision collision) {
    // The operation token is taken first and kept in the Job, so every later check and poll refers
    // to this same operation.
    const OperationToken operation = m_session.begin(std::move(stop));
    validate(givenInputs, options);
    QStringList inputs;
    // Cleaning drops redundant and trailing slashes and "." or ".." parts, so "/a/docs/" and
    // "/a/docs" give the same last component and parent.
    for (const QString& input : givenInputs)
        inputs << QDir::cleanPath(input);
    SourceChecks::rejectDestinationInsideInputs(destination, inputs);
    // Only Refuse stops here on an existing destination; with another collision mode the clash is
    // left to publish.
    if (collision == NameCollision::Refuse && PathTools::itemExists(destination))
        refuse(EngineMessages::targetExists());

    // The staging folder is made in the destination's parent; the Job holds it by reference, so it
    // must outlive every phase below.
    const StageFolder stage = StageFolder::make(PathTools::parentPath(destination));
    const Job job{inputs,
                  destination,
                  options,
                  progress,
                  collision,
                  operation,
                  m_session.cancellationPoll(operation),
                  stage};
    // "contents" receives the cross-folder copies and "output" receives only what the compressor
    // writes, so publish can take every name in "output" as made.
    PathTools::makeFolder(job.contents());
    PathTools::makeFolder(job.output());
    const Survey sources = survey(job);
    const QStringList names = stageInputs(job, sources);
    pack(job, sources, names);
    return publish(job, sources);
}

// firstParent is the resolved parent of the first input, and any input with another resolved
// parent sets crossDirectory. Example: /a/x and /a/y share /a and are packed where they are; /a/x
// and /b/y are copied first.
CompressionPipeline::Survey CompressionPipeline::survey(const Job& job) {
    Survey result{SourceChecks::surveySources(job.inputs, job.poll),
                  PathTools::resolvedStandardPath(PathTools::parentPath(job.inputs.first())),
                  false};
    for (const QString& input : job.inputs) {
        if (PathTools::resolvedStandardPath(PathTools::parentPath(input)) != result.firstParent)
            result.crossDirectory = true;
    }
    // Room for the archive, estimated at the sources' size whatever the format (a TAR.GZ streams
    // its TAR into the gzip compressor and never stores it), and for the copies of cross-folder
    // inputs.
    const qint64 multiplier = result.crossDirectory ? 2 : 1;
    // Example: 3 GB of sources in one folder ask requiredSpace(3 GB, 1); the same spread over two
    // folders ask requiredSpace(3 GB, 2).
    DiskSpace::ensureCapacity(job.stage.path(),
                              DiskSpace::requiredSpace(result.sources.totalBytes, multiplier));
    return result;
}

QStringList CompressionPipeline::stageInputs(const Job& job, const Survey& survey) {
    notify(job.progress, ArchiveProgress::phaseNotice(survey.crossDirectory
                                                          ? QStringLiteral("正在准备跨目录文件…")
                                                          : QStringLiteral("正在检查源文件…"),
                                                      survey.sources.totalBytes));
    QStringList names;
    for (const QString& input : job.inputs) {
        job.poll();
        // A copied input may get a renumbered name when two inputs share a last component: two
        // files named a.txt become a.txt and a (2).txt.
        if (survey.crossDirectory) {
            names << FileCopier::copyInput(input, job.contents(), job.poll);
            continue;
        }
        // The survey walked these trees moments ago; a walk of its own only needs to find and
        // report a problem the survey saw. Anything that changes from here on fails the final
        // snapshot comparison.
        if (!survey.sources.allPlain)
            SourceChecks::validateSourceTree(input, job.poll);
        // In-place inputs are named by their last component only, which resolves because the
        // compressor runs from firstParent.
        names << PathTools::lastComponent(input);
    }
    return names;
}

void CompressionPipeline::pack(const Job& job, const Survey& survey,
                               const QStringList& names) const {
    const qint64 total = survey.sources.totalBytes;
    notify(job.progress, ArchiveProgress::phaseNotice(QStringLiteral("正在压缩"), total));
    const QString archivePath =
        PathTools::join(job.output(), PathTools::lastComponent(job.destination));
    // Only TAR.GZ streams: a TAR writer pipes into the bundled deflater, instead of the compressor
    // writing archivePath itself.
    const bool streamed = job.options.format == ArchiveFormat::TarGzip;

    CompressorCommand packing;
    packing.arguments = streamed ? CompressorArguments::tarStream(job.options, names)
                                 : CompressorArguments::pack(job.options, archivePath, names);
    // The working directory matches how the names were made: "contents" for copies, the shared
    // parent otherwise.
    packing.currentDirectory = survey.crossDirectory ? job.contents() : survey.firstParent;
    // The TAR writer of a TAR.GZ only reads; its stream is its whole output.
    if (!streamed)
        packing.writableRoot = job.stage.path();
    packing.password = job.options.password;
    packing.phase = QStringLiteral("正在压缩");
    packing.totalBytes = total;
    packing.progress = job.progress;
    packing.failureContext = FailureContext::packing(job.destination, job.stage.path(), job.inputs,
                                                     survey.crossDirectory ? names : QStringList());
    // The operation is checked once more just before any compressor starts.
    m_session.check(job.operation);
    try {
        if (streamed)
            deflateStream(job, packing, archivePath);
        else
            m_session.run(packing, job.operation);
    } catch (const EngineError& error) {
        // A source that changes under the compressor can make it fail (one deleted while it
        // packs); the user is told of the change, whatever the compressor made of it.
        if (error.kind() == EngineError::Kind::CommandFailed &&
            SourceChecks::snapshotSources(job.inputs, job.poll) != survey.sources.snapshot)
            refuse(EngineMessages::sourcesChanged());
        // Any other error, or a failure while the sources are unchanged, passes on as it was.
        throw;
    }
}

void CompressionPipeline::deflateStream(const Job& job, const CompressorCommand& tarWriter,
                                        const QString& archivePath) const {
    // Made here, so that the compressor may write nowhere but into what it is handed.
    const UniqueFd archive(::open(QFile::encodeName(archivePath).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    // O_EXCL and O_NOFOLLOW make the open fail when anything, a link included, already stands at
    // archivePath; that failure is thrown as a file error.
    if (!archive)
        throwFileError("open", archivePath);
    CompressorCommand deflater;
    deflater.program = ResourceFolder::bundledDeflater();
    deflater.arguments = CompressorArguments::deflate(job.options.level);
    // The deflater writes straight into this descriptor, so archive must stay open until runPiped
    // returns, which its scope here ensures.
    deflater.standardOutput = archive.get();
    deflater.failureContext = tarWriter.failureContext;
    m_session.runPiped(tarWriter, {deflater}, job.operation);
}

QStringList CompressionPipeline::publish(const Job& job, const Survey& survey) const {
    const qint64 total = survey.sources.totalBytes;
    m_session.check(job.operation);
    // Compared with the snapshot the survey took before packing; any difference refuses instead of
    // publishing.
    if (SourceChecks::snapshotSources(job.inputs, job.poll) != survey.sources.snapshot)
        refuse(EngineMessages::sourcesChanged());
    // The names come sorted, so a single archive is the first; an empty folder means the
    // compressor finished yet wrote nothing.
    const QStringList made = PathTools::sortedFolderNames(job.output());
    if (made.isEmpty())
        throw EngineError::failed(QStringLiteral("未生成压缩文件"));

    const QString extension = fileExtension(job.options.format);
    // With volumeMB 0 one file is published; otherwise all of "output" moves as volumes and the
    // returned paths are read back, sorted, from the folder where they landed.
    if (job.options.volumeMB == 0) {
        // Checked right before the move, so a cancelled operation publishes nothing.
        m_session.check(job.operation);
        const QString published = Publication::publishArchive(
            PathTools::join(job.output(), made.first()), job.destination, extension, job.collision);
        notify(job.progress, ArchiveProgress::completion(QStringLiteral("压缩完成"), total));
        return {published};
    }

    m_session.check(job.operation);
    const QString volumeFolder =
        Publication::publishVolumes(job.output(), job.destination, extension, job.collision);
    notify(job.progress, ArchiveProgress::completion(QStringLiteral("分卷压缩完成"), total));
    QStringList volumes;
    for (const QString& name : PathTools::sortedFolderNames(volumeFolder))
        volumes << PathTools::join(volumeFolder, name);
    return volumes;
}

} // namespace vondle
