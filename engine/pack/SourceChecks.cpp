#include "engine/pack/SourceChecks.h"

#include "engine/EngineError.h"
#include "engine/EngineMessages.h"
#include "engine/files/FileError.h"
#include "engine/files/PathTools.h"
#include "engine/files/SharedWalk.h"
#include "engine/files/TreeWalker.h"

#include <QFile>

#include <array>
#include <string_view>
#include <sys/stat.h>

namespace vondle::SourceChecks {

namespace {

struct stat ownStatus(const QString& path) {
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        throwFileError("lstat", path);
    return status;
}

qint64 logicalSize(const struct stat& status) {
    if (S_ISDIR(status.st_mode) || S_ISLNK(status.st_mode))
        return 0;
    return static_cast<qint64>(status.st_size);
}

void addSize(qint64& total, qint64 size) {
    if (__builtin_add_overflow(total, size, &total))
        throw EngineError::invalidInput(QStringLiteral("源文件大小异常"));
}

// A folder path with exactly one "/" at its end, so that prefix tests respect name boundaries.
QString withTrailingSlash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

[[noreturn]] void sourcesChanged() {
    throw EngineError::invalidInput(EngineMessages::sourcesChanged());
}

} // namespace

qint64 sourceBytes(const QStringList& inputs, const CancellationPoll& poll) {
    return surveySources(inputs, poll).totalBytes;
}

SourceSnapshot snapshotSources(const QStringList& inputs, const CancellationPoll& poll) {
    try {
        return surveySources(inputs, poll).snapshot;
    } catch (const FileError&) {
        // Only an input that can no longer be examined throws this: it vanished since packing
        // began.
        sourcesChanged();
    }
}

namespace {

bool isPlain(const struct stat& status) {
    if (S_ISDIR(status.st_mode))
        return true;
    return S_ISREG(status.st_mode) && status.st_nlink < 2;
}

// The compressor lists a line feed in a member's name as "_", and every listing line ends at a
// carriage return: the archive would not show, check or unpack such a name as it was packed.
bool hasLineBreak(QByteArrayView localPath) {
    const std::string_view path(localPath.data(), size_t(localPath.size()));
    const std::string_view name = path.substr(path.rfind('/') + 1);
    return name.find_first_of("\n\r") != std::string_view::npos;
}

} // namespace

void rejectStatus(const struct stat& status) {
    if (S_ISLNK(status.st_mode))
        throw EngineError::invalidInput(QStringLiteral("不支持符号链接"));
    if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode))
        throw EngineError::invalidInput(
            QStringLiteral("仅支持普通文件和目录，不能归档管道或设备文件"));
    if (S_ISREG(status.st_mode) && status.st_nlink >= 2)
        throw EngineError::invalidInput(QStringLiteral("不支持硬链接"));
}

namespace {

void record(SourceSurvey& survey, QByteArrayView path, const struct stat& status) {
    addSize(survey.totalBytes, logicalSize(status));
    survey.snapshot.add(path, status);
    survey.allPlain = survey.allPlain && isPlain(status) && !hasLineBreak(path);
}

void absorb(SourceSurvey& survey, SourceSurvey&& part) {
    addSize(survey.totalBytes, part.totalBytes);
    survey.snapshot.append(std::move(part.snapshot));
    survey.allPlain = survey.allPlain && part.allPlain;
}

} // namespace

SourceSurvey surveySources(const QStringList& inputs, const CancellationPoll& poll) {
    SourceSurvey survey;
    for (const QString& input : inputs) {
        poll();
        // A missing input is the platform's error here, as when it is only measured.
        record(survey, QFile::encodeName(input), ownStatus(input));
        // Joined in share order, so that two surveys of an unchanged tree list it alike.
        std::array<SourceSurvey, SharedWalk::maxShares> parts;
        const SharedWalk::Outcome walk =
            SharedWalk::walk(input, [&](unsigned share, const TreeWalker::Item& item) {
                poll();
                record(parts[share], item.localPath, *item.status);
            });
        survey.allPlain = survey.allPlain && walk.started && walk.complete;
        for (SourceSurvey& part : parts)
            absorb(survey, std::move(part));
    }
    return survey;
}

void rejectLink(const QString& item) {
    rejectStatus(ownStatus(item));
}

void rejectName(QByteArrayView localPath) {
    if (hasLineBreak(localPath))
        throw EngineError::invalidInput(QStringLiteral("不支持含换行的文件名：") +
                                        QFile::decodeName(localPath.toByteArray()));
}

void validateSourceTree(const QString& root, const CancellationPoll& poll) {
    const struct stat rootStatus = ownStatus(root);
    rejectName(QFile::encodeName(root));
    if (!S_ISDIR(rootStatus.st_mode)) {
        rejectStatus(rootStatus);
        return;
    }
    TreeWalker walker(root);
    if (!walker.started())
        throw EngineError::invalidInput(EngineMessages::cannotReadSource());
    rejectStatus(rootStatus);
    TreeWalker::Item item;
    while (walker.next(item)) {
        poll();
        rejectStatus(*item.status);
        rejectName(item.localPath);
    }
}

void rejectDestinationInsideInputs(const QString& destination, const QStringList& inputs) {
    const QString inside = withTrailingSlash(PathTools::resolvedStandardPath(destination));
    for (const QString& input : inputs) {
        struct stat status;
        if (::lstat(QFile::encodeName(input).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        const QString folder = withTrailingSlash(PathTools::resolvedStandardPath(input));
        if (inside.startsWith(folder))
            throw EngineError::invalidInput(QStringLiteral("输出不能位于待压缩目录内"));
    }
}

} // namespace vondle::SourceChecks
