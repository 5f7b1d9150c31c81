#include "integration/shell/FinderServices.h"

#include "engine/EngineMessages.h"
#include "model/AppModel.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace vondle {

namespace {

// A plain absolute path, or the local path of a file URL on this machine; anything else (web
// links, other hosts, relative text) names no local file.
std::optional<QString> localPath(const QString& item) {
    if (item.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(item);
    const QUrl url(item);
    if (!url.isValid() || url.scheme() != QStringLiteral("file"))
        return std::nullopt;
    const QString host = url.host();
    if (!host.isEmpty() && host != QStringLiteral("localhost"))
        return std::nullopt;
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return QDir::cleanPath(path);
}

} // namespace

QString FinderServices::noLocalFilesText() {
    return QStringLiteral("文件管理器没有提供可用的本地文件。");
}

QString FinderServices::notArchivesText() {
    return QStringLiteral("快速解压仅支持 ZIP、7z、RAR、TAR 等压缩文件；分卷请选择第一卷。");
}

QString FinderServices::notOneArchiveText() {
    return QStringLiteral("查看内容需要一个 ZIP、7z、RAR、TAR 等压缩文件；分卷请选择第一卷。");
}

FinderServices::Admission FinderServices::admit(const FinderRequest& request) {
    if (request.items.isEmpty())
        return {request, std::nullopt};
    Admission admission{{request.kind, uniqueExistingLocalFiles(request.items)}, std::nullopt};
    admission.refusal = refusalOf(admission.request);
    return admission;
}

std::optional<QString> FinderServices::refusalOf(const FinderRequest& admitted) {
    const QStringList& files = admitted.items;
    if (files.isEmpty())
        return noLocalFilesText();
    const bool preview = admitted.kind == FinderRequest::Kind::Preview;
    if (admitted.kind != FinderRequest::Kind::Extract && !preview)
        return std::nullopt;
    // The whole request is refused when one item cannot be unpacked.
    const bool allArchives = std::all_of(files.begin(), files.end(), [](const QString& file) {
        return AppModel::isArchive(file) && !QFileInfo(file).isDir();
    });
    if (preview && (files.size() != 1 || !allArchives))
        return notOneArchiveText();
    if (!allArchives)
        return notArchivesText();
    // Refused here too, so that the file manager's user hears it at once rather than from a job.
    for (const QString& file : files) {
        if (!QFileInfo(file).isFile())
            return EngineMessages::notRegularFile(file);
    }
    return std::nullopt;
}

QStringList FinderServices::uniqueExistingLocalFiles(const QStringList& items) {
    QStringList result;
    QSet<QString> taken;
    for (const QString& item : items) {
        const auto path = localPath(item);
        // A dangling link names nothing that exists.
        if (!path || !QFileInfo::exists(*path) || taken.contains(*path))
            continue;
        taken.insert(*path);
        result << *path;
    }
    return result;
}

} // namespace vondle
