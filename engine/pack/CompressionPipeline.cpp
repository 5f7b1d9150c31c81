#include "engine/pack/CompressionPipeline.h"

#include "engine/EngineError.h"
#include "engine/files/DiskSpace.h"
#include "engine/files/FileError.h"
#include "engine/files/PathTools.h"
#include "engine/files/Publication.h"
#include "engine/files/StageFolder.h"
#include "engine/pack/FileCopier.h"
#include "engine/pack/SourceChecks.h"
#include "engine/runner/CompressorArguments.h"
#include "engine/runner/CompressorSession.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace vondle {

namespace {

qint64 fileSize(const QString& path) {
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        throwFileError("lstat", path);
    return static_cast<qint64>(status.st_size);
}

[[noreturn]] void refuse(const char* message) {
    throw EngineError::invalidInput(QString::fromUtf8(message));
}

} // namespace

CompressionPipeline::CompressionPipeline(CompressorSession& session)
    : m_session(session) {}

void CompressionPipeline::validate(const QStringList& inputs, const ArchiveOptions& options) {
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
    const OperationToken operation = m_session.begin(std::move(stop));
    const CancellationPoll poll = m_session.cancellationPoll(operation);
    validate(givenInputs, options);
    QStringList inputs;
    for (const QString& input : givenInputs)
        inputs << QDir::cleanPath(input);

    SourceChecks::rejectDestinationInsideInputs(destination, inputs);
    if (collision == NameCollision::Refuse && PathTools::itemExists(destination))
        refuse("目标已存在，不会覆盖");

    const StageFolder stage = StageFolder::make(PathTools::parentPath(destination));
    const QString contents = stage.filePath(QStringLiteral("contents"));
    const QString output = stage.filePath(QStringLiteral("output"));
    PathTools::makeFolder(contents);
    PathTools::makeFolder(output);

    const SourceChecks::SourceSurvey survey = SourceChecks::surveySources(inputs, poll);
    const qint64 total = survey.totalBytes;
    const SourceSnapshot& before = survey.snapshot;
    const QString firstParent =
        PathTools::resolvedStandardPath(PathTools::parentPath(inputs.first()));
    bool crossDirectory = false;
    for (const QString& input : inputs) {
        if (PathTools::resolvedStandardPath(PathTools::parentPath(input)) != firstParent)
            crossDirectory = true;
    }

    qint64 multiplier = 1;
    if (options.format == ArchiveFormat::TarGzip)
        ++multiplier;
    if (crossDirectory)
        ++multiplier;
    DiskSpace::ensureCapacity(stage.path(), DiskSpace::requiredSpace(total, multiplier));

    notify(progress,
           ArchiveProgress::phaseNotice(crossDirectory ? QStringLiteral("正在准备跨目录文件…")
                                                       : QStringLiteral("正在检查源文件…"),
                                        total));
    QStringList names;
    for (const QString& input : inputs) {
        poll();
        if (crossDirectory) {
            names << FileCopier::copyInput(input, contents, poll);
        } else {
            // The survey walked these trees moments ago; a walk of its own only needs to find and
            // report a problem the survey saw. Anything that changes from here on fails the
            // final snapshot comparison.
            if (!survey.allPlain)
                SourceChecks::validateSourceTree(input, poll);
            names << PathTools::lastComponent(input);
        }
    }
    notify(progress, ArchiveProgress::phaseNotice(QStringLiteral("正在压缩"), total));

    const QString archivePath = PathTools::join(output, PathTools::lastComponent(destination));
    // The TAR payload lives beside the output folder, not in it: an archive named payload.tar
    // would otherwise be compressed onto itself and then deleted with the payload.
    const QString payloadPath = stage.filePath(QStringLiteral("payload.tar"));
    const bool twoSteps = options.format == ArchiveFormat::TarGzip;

    CompressorCommand packing;
    packing.arguments =
        CompressorArguments::pack(options, twoSteps ? payloadPath : archivePath, names);
    packing.currentDirectory = crossDirectory ? contents : firstParent;
    packing.writableRoot = stage.path();
    packing.password = options.password;
    packing.phase =
        twoSteps ? QStringLiteral("正在生成 TAR（第 1/2 步）") : QStringLiteral("正在压缩");
    packing.totalBytes = total;
    packing.progress = progress;
    packing.failureContext = FailureContext::packing(destination, stage.path(), inputs,
                                                     crossDirectory ? names : QStringList());
    m_session.check(operation);
    try {
        m_session.run(packing, operation);
    } catch (const EngineError& error) {
        // A source that changes under the compressor can make it fail (one deleted while it
        // packs); the user is told of the change, whatever the compressor made of it.
        if (error.kind() == EngineError::Kind::CommandFailed &&
            SourceChecks::snapshotSources(inputs, poll) != before)
            refuse("压缩期间源文件发生变化，未发布结果");
        throw;
    }

    if (twoSteps) {
        CompressorCommand gzip;
        gzip.arguments = CompressorArguments::gzip(archivePath, payloadPath);
        gzip.currentDirectory = output;
        gzip.writableRoot = stage.path();
        gzip.phase = QStringLiteral("正在压缩 GZIP（第 2/2 步）");
        gzip.totalBytes = fileSize(payloadPath);
        gzip.progress = progress;
        gzip.failureContext = packing.failureContext;
        m_session.check(operation);
        m_session.run(gzip, operation);
        if (::unlink(QFile::encodeName(payloadPath).constData()) != 0)
            throwFileError("unlink", payloadPath);
    }

    m_session.check(operation);
    if (SourceChecks::snapshotSources(inputs, poll) != before)
        refuse("压缩期间源文件发生变化，未发布结果");
    const QStringList made = PathTools::sortedFolderNames(output);
    if (made.isEmpty())
        throw EngineError::failed(QStringLiteral("未生成压缩文件"));

    const QString extension = fileExtension(options.format);
    if (options.volumeMB == 0) {
        m_session.check(operation);
        const QString published = Publication::publishArchive(PathTools::join(output, made.first()),
                                                              destination, extension, collision);
        notify(progress, ArchiveProgress::completion(QStringLiteral("压缩完成"), total));
        return {published};
    }

    m_session.check(operation);
    const QString volumeFolder =
        Publication::publishVolumes(output, destination, extension, collision);
    notify(progress, ArchiveProgress::completion(QStringLiteral("分卷压缩完成"), total));
    QStringList volumes;
    for (const QString& name : PathTools::sortedFolderNames(volumeFolder))
        volumes << PathTools::join(volumeFolder, name);
    return volumes;
}

} // namespace vondle
