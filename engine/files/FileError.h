#pragma once

#include <QString>

#include <cerrno>
#include <filesystem>
#include <optional>

namespace vondle {

// Platform file errors leave the engine unchanged, as a typed error carrying errno and the path.
using FileError = std::filesystem::filesystem_error;

[[noreturn]] void throwFileError(const char* operation, const QString& path, int error = errno);
[[noreturn]] void throwFileError(const char* operation, const QString& path, const QString& other,
                                 int error = errno);

// A file system path in the platform's encoding.
std::filesystem::path toFsPath(const QString& path);
QString fromFsPath(const std::filesystem::path& path);

// The interface's wording for the file errors a user meets in practice ("没有访问权限"); nothing
// for rarer ones.
std::optional<QString> fileErrorReason(int error);

// The platform's own description of a file error, with the path it concerns:
// "No space left on device: /home/a/归档.zip".
QString describeFileError(const FileError& error);

} // namespace vondle
