/*
 * Passes a QFileSystemModel through unchanged except for the display text of three columns: sizes
 * in the window's byte format, a Chinese kind for folders and drives, and modification dates in
 * the interface locale's short format. Any other role, column or source model falls through to the
 * identity proxy.
 */
#include "ui/dialogs/FileDetailsProxy.h"

#include "records/ByteCount.h"
#include "ui/theme/InterfaceLanguage.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemModel>

namespace vondle {

namespace {

// The columns of QFileSystemModel.
constexpr int sizeColumn = 1;
constexpr int typeColumn = 2;
constexpr int modifiedColumn = 3;

// Qt names a folder's kind in English whatever its translations say.
QString folderKind(const QFileInfo& info) {
    // isRoot separates a drive or filesystem root from an ordinary folder.
    return info.isRoot() ? QStringLiteral("驱动器") : QStringLiteral("文件夹");
}

} // namespace

FileDetailsProxy::FileDetailsProxy(QObject* parent)
    : QIdentityProxyModel(parent) {}

QVariant FileDetailsProxy::data(const QModelIndex& index, int role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Without a QFileSystemModel source the column numbers mean nothing, so every request passes
    // through.
    if (role != Qt::DisplayRole || !files)
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const bool folder = files->isDir(source);
    switch (index.column()) {
    case sizeColumn:
        // Folders show no size, as in Qt's own list.
        return folder ? QString() : formatByteCount(files->size(source));
    case typeColumn:
        if (folder)
            return folderKind(files->fileInfo(source));
        // Files keep the type text Qt gives them.
        break;
    case modifiedColumn:
        // The date is formatted here, so the system locale used by the source model never shows.
        return InterfaceLanguage::locale().toString(files->lastModified(source),
                                                    QLocale::ShortFormat);
    default:
        break;
    }
    return QIdentityProxyModel::data(index, role);
}

} // namespace vondle
