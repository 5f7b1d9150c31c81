/*
 * Converts between Qt paths and std::filesystem paths through the platform's file-name encoding,
 * and builds and describes file errors that carry an errno code and the paths involved.
 */
#include "FileError.h"

#include <QFile>

#include <cstring>
#include <system_error>

namespace vondle {

std::filesystem::path toFsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString fromFsPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

QString describeFileError(const FileError& error) {
    // The message is the C library's text for the errno value, followed by the first path when
    // there is one.
    const QString reason = QString::fromLocal8Bit(std::strerror(error.code().value()));
    if (error.path1().empty())
        return reason;
    return reason + QStringLiteral("：") + fromFsPath(error.path1());
}

void throwFileError(const char* operation, const QString& path, int error) {
    // The errno value is wrapped in the generic category, so describeFileError can read it back
    // with strerror.
    throw FileError(operation, toFsPath(path), std::error_code(error, std::generic_category()));
}

void throwFileError(const char* operation, const QString& path, const QString& other, int error) {
    throw FileError(operation, toFsPath(path), toFsPath(other),
                    std::error_code(error, std::generic_category()));
}

} // namespace vondle
