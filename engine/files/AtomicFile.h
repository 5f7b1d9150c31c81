#pragma once

#include <QByteArray>
#include <QString>

namespace vondle::AtomicFile {

// Replaces the file at `path` with `contents` through a temporary file in the same folder that
// takes its place in one rename, so that a reader sees the old file or the new one, never half
// of one. A file already there keeps its permissions. The folder must exist. Throws a FileError
// ("write", path) with the errno of the call that failed.
void replace(const QString& path, const QByteArray& contents);

} // namespace vondle::AtomicFile
