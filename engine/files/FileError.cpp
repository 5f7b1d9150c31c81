/*
 * Converts paths between QString and std::filesystem in the platform's file name encoding, and
 * turns errno values into the interface's Chinese wording. The throw helpers wrap errno in the
 * generic category, so describeFileError reads the same errno back through code().value(). It maps
 * that errno with fileErrorReason and falls back to strerror's text.
 */
#include "engine/files/FileError.h"

#include <QFile>

#include <cstring>
#include <system_error>

namespace vondle {

std::filesystem::path toFsPath(const QString& path) {
    // Built from the encoded bytes, not from Unicode, so names that are not valid in the locale
    // still round-trip through fromFsPath.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString fromFsPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::optional<QString> fileErrorReason(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有访问权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral("同名项目已存在");
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case ENOTDIR:
        return QStringLiteral("路径中有一项不是文件夹");
    case EISDIR:
        return QStringLiteral("这是一个文件夹");
    case ENAMETOOLONG:
        return QStringLiteral("文件名过长");
    case EINVAL:
        return QStringLiteral("文件名无效");
    case EXDEV:
        return QStringLiteral("不能跨磁盘移动");
    case EIO:
        return QStringLiteral("读写磁盘时出错");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件过多");
    default:
        return std::nullopt;
    }
}

QString describeFileError(const FileError& error) {
    // Anything rarer keeps the platform's own wording.
    const int code = error.code().value();
    // Example: ENOSPC on "/tmp/a.zip" gives "磁盘空间不足：/tmp/a.zip"; only the first path is shown.
    const QString reason =
        fileErrorReason(code).value_or(QString::fromLocal8Bit(std::strerror(code)));
    if (error.path1().empty())
        return reason;
    return reason + QStringLiteral("：") + fromFsPath(error.path1());
}

void throwFileError(const char* operation, const QString& path, int error) {
    // The generic category makes code().value() equal the errno given, which describeFileError
    // relies on.
    throw FileError(operation, toFsPath(path), std::error_code(error, std::generic_category()));
}

void throwFileError(const char* operation, const QString& path, const QString& other, int error) {
    throw FileError(operation, toFsPath(path), toFsPath(other),
                    std::error_code(error, std::generic_category()));
}

} // namespace vondle
