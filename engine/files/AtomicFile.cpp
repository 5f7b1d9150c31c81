#include "engine/files/AtomicFile.h"

#include "engine/files/FileError.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace vondle::AtomicFile {

namespace {

// QSaveFile words its failures in English only. The reason is told from the errno of the call
// that failed instead, or, for the two refusals QSaveFile makes without a system call (a folder
// or a read-only file at the path), from what is at the path.
[[noreturn]] void throwSaveFailure(const QString& path, int error) {
    const QFileInfo target(path);
    if (target.isDir())
        error = EISDIR;
    else if (target.exists() && !target.isWritable())
        error = EACCES;
    else if (error == 0)
        error = EIO;
    throwFileError("write", path, error);
}

} // namespace

void replace(const QString& path, const QByteArray& contents) {
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        throwSaveFailure(path, errno);
    errno = 0;
    // Flushed before the commit: QSaveFile's commit does not notice when the write its own flush
    // makes fails (a full disk), and reports success.
    if (file.write(contents) != contents.size() || !file.flush() || !file.commit())
        throwSaveFailure(path, errno);
}

} // namespace vondle::AtomicFile
