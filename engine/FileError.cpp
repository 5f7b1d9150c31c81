#include "FileError.h"

#include <QFile>

#include <system_error>

namespace vondle {

std::filesystem::path toFsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString fromFsPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

void throwFileError(const char* operation, const QString& path, int error) {
    throw FileError(operation, toFsPath(path), std::error_code(error, std::generic_category()));
}

void throwFileError(const char* operation, const QString& path, const QString& other, int error) {
    throw FileError(operation, toFsPath(path), toFsPath(other),
                    std::error_code(error, std::generic_category()));
}

} // namespace vondle
