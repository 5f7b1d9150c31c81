#include "SourceChecks.h"

#include "EngineError.h"
#include "FileError.h"
#include "PathTools.h"
#include "TreeWalker.h"

#include <QFile>

#include <algorithm>
#include <exception>
#include <sys/stat.h>
#include <thread>
#include <vector>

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
    throw EngineError::invalidInput(QStringLiteral("压缩期间源文件发生变化，未发布结果"));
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
    survey.allPlain = survey.allPlain && isPlain(status);
}

void absorb(SourceSurvey& survey, const SourceSurvey& part) {
    addSize(survey.totalBytes, part.totalBytes);
    survey.snapshot.append(part.snapshot);
    survey.allPlain = survey.allPlain && part.allPlain;
}

// Everything below a folder, the folder itself excluded.
void surveyBelow(const QString& folder, SourceSurvey& survey, const CancellationPoll& poll,
                 TreeWalker::Reach reach, std::vector<QString>* subfolders = nullptr) {
    TreeWalker walker(folder, reach);
    survey.allPlain = survey.allPlain && walker.started();
    TreeWalker::Item item;
    while (walker.next(item)) {
        poll();
        record(survey, item.localPath, *item.status);
        if (subfolders && S_ISDIR(item.status->st_mode))
            subfolders->push_back(item.path());
    }
    survey.allPlain = survey.allPlain && walker.complete();
}

unsigned surveyThreads(std::size_t folders) {
    const unsigned processors = std::max(1U, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<std::size_t>({folders, processors, 4}));
}

// The trees below the folders, shared out among a few threads when there are processors to
// spare: a walk of many small files is mostly system calls, which run in parallel. Each thread
// takes a fixed share of the folders and the parts are joined in a fixed order, so two surveys of
// an unchanged tree list its items in the same order.
void surveyFolders(const std::vector<QString>& folders, SourceSurvey& survey,
                   const CancellationPoll& poll) {
    const unsigned threads = surveyThreads(folders.size());
    if (threads < 2) {
        for (const QString& folder : folders)
            surveyBelow(folder, survey, poll, TreeWalker::Reach::Tree);
        return;
    }
    std::vector<SourceSurvey> parts(threads);
    std::vector<std::exception_ptr> errors(threads);
    {
        std::vector<std::jthread> workers;
        for (unsigned share = 0; share < threads; ++share) {
            workers.emplace_back([&, share] {
                try {
                    for (std::size_t i = share; i < folders.size(); i += threads)
                        surveyBelow(folders[i], parts[share], poll, TreeWalker::Reach::Tree);
                } catch (...) {
                    errors[share] = std::current_exception();
                }
            });
        }
    }
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
    for (const SourceSurvey& part : parts)
        absorb(survey, part);
}

} // namespace

SourceSurvey surveySources(const QStringList& inputs, const CancellationPoll& poll) {
    SourceSurvey survey;
    for (const QString& input : inputs) {
        poll();
        // A missing input is the platform's error here, as when it is only measured.
        record(survey, QFile::encodeName(input), ownStatus(input));
        std::vector<QString> folders;
        surveyBelow(input, survey, poll, TreeWalker::Reach::Children, &folders);
        surveyFolders(folders, survey, poll);
    }
    return survey;
}

void rejectLink(const QString& item) {
    rejectStatus(ownStatus(item));
}

void validateSourceTree(const QString& root, const CancellationPoll& poll) {
    const struct stat rootStatus = ownStatus(root);
    if (!S_ISDIR(rootStatus.st_mode)) {
        rejectStatus(rootStatus);
        return;
    }
    TreeWalker walker(root);
    if (!walker.started())
        throw EngineError::invalidInput(QStringLiteral("无法读取源文件"));
    rejectStatus(rootStatus);
    TreeWalker::Item item;
    while (walker.next(item)) {
        poll();
        rejectStatus(*item.status);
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
