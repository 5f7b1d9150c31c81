/*
 * Copies inputs that lie in different folders into the staging folder before they are packed.
 * copyInput validates the whole source tree, picks a name free in the target folder, then copies a
 * single file or rebuilds a folder tree item by item with a TreeWalker, each file through
 * copyLocalFile. Files are opened by their local byte names, cloned when the volume allows and
 * otherwise read and written in chunks, with the cancellation poll run before each item and each
 * chunk.
 */
#include "engine/pack/FileCopier.h"

#include "engine/EngineError.h"
#include "engine/EngineMessages.h"
#include "engine/files/FileError.h"
#include "engine/files/PathTools.h"
#include "engine/files/TreeWalker.h"
#include "engine/files/UniqueFd.h"
#include "engine/pack/SourceChecks.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vondle::FileCopier {

namespace {

// The size of each read when cloning fails; each copied file gets one buffer of it.
constexpr std::size_t chunkBytes = 1024 * 1024;

bool isFolder(const QString& path) {
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        throwFileError("lstat", path);
    return S_ISDIR(status.st_mode);
}

// Tries the plain name, then stem (2), stem (3) and so on until nothing exists at that path.
// Example: with report.pdf taken, report (2).pdf; a folder docs becomes docs (2), since folders
// keep their whole name.
QString freeName(const QString& source, bool folder, const QString& into) {
    const QString name = PathTools::lastComponent(source);
    const QString extension = folder ? QString() : PathTools::pathExtension(source);
    const QString stem = folder ? name : PathTools::pathStem(source);
    QString candidate = name;
    for (int n = 2; PathTools::itemExists(PathTools::join(into, candidate)); ++n) {
        candidate = stem + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
        if (!extension.isEmpty())
            candidate += QLatin1Char('.') + extension;
    }
    return candidate;
}

// write may take fewer bytes than asked; the loop advances by what was written and retries
// interrupted calls, so either every byte lands or an error is thrown.
void writeAll(int fd, const char* data, std::size_t size, const QString& path) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throwFileError("write", path);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void copyContents(int from, int to, const QString& source, const QString& destination,
                  const CancellationPoll& poll) {
    std::vector<char> buffer(chunkBytes);
    for (;;) {
        poll();
        // A read of 0 bytes is the end of the file; an interrupted read is retried.
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throwFileError("read", source);
        }
        if (got == 0)
            return;
        writeAll(to, buffer.data(), static_cast<std::size_t>(got), destination);
    }
}

// Copies by the names' own bytes: a name that is not UTF-8 would not survive a round trip
// through QString. The QString forms serve only the error messages.
void copyLocalFile(const QByteArray& source, const QByteArray& destination,
                   const CancellationPoll& poll) {
    poll();
    UniqueFd from(::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    // O_EXCL refuses an existing destination and O_NOFOLLOW a link on either side; the new file
    // starts at 0600 until the source's mode is applied below.
    UniqueFd to(::open(destination.constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    // Either open failing gives this one message, not the platform's error.
    if (!from || !to)
        throw EngineError::failed(QStringLiteral("无法复制源文件"));

    // On any clone failure the bytes are copied instead.
    if (::ioctl(to.get(), FICLONE, from.get()) != 0)
        copyContents(from.get(), to.get(), QFile::decodeName(source),
                     QFile::decodeName(destination), poll);

    struct stat status;
    if (::fstat(from.get(), &status) != 0)
        throwFileError("fstat", QFile::decodeName(source));
    // Only the permission, setuid, setgid and sticky bits are copied, masked by 07777.
    if (::fchmod(to.get(), status.st_mode & 07777) != 0)
        throwFileError("fchmod", QFile::decodeName(destination));
    // UTIME_OMIT leaves the access time as it is; only the modification time is taken from the
    // source.
    const timespec times[2] = {{0, UTIME_OMIT}, status.st_mtim};
    if (::futimens(to.get(), times) != 0)
        throwFileError("futimens", QFile::decodeName(destination));
}

void makeLocalFolder(const QByteArray& path) {
    if (::mkdir(path.constData(), 0777) != 0)
        throwFileError("mkdir", QFile::decodeName(path));
}

} // namespace

void copyFile(const QString& source, const QString& destination, const CancellationPoll& poll) {
    copyLocalFile(QFile::encodeName(source), QFile::encodeName(destination), poll);
}

QString copyInput(const QString& source, const QString& folder, const CancellationPoll& poll) {
    const QString root = QDir::cleanPath(source);
    // The whole tree is validated before anything is copied, so a link, special file, hard link or
    // line break in a name refuses the input with nothing written for it.
    SourceChecks::validateSourceTree(root, poll);
    const bool sourceIsFolder = isFolder(root);
    const QString name = freeName(root, sourceIsFolder, folder);
    const QString target = PathTools::join(folder, name);
    if (!sourceIsFolder) {
        copyFile(root, target, poll);
        return name;
    }

    PathTools::makeFolder(target);
    const QByteArray localRoot = QFile::encodeName(root);
    const QByteArray localTarget = QFile::encodeName(target);
    TreeWalker walker(localRoot);
    if (!walker.started())
        throw EngineError::invalidInput(EngineMessages::cannotReadSource());
    TreeWalker::Item item;
    while (walker.next(item)) {
        poll();
        // Each item keeps its path below the source root under the target: /src/docs/a/b with root
        // /src/docs lands at the target followed by /a/b.
        const QByteArray copy = localTarget + item.localPath.sliced(localRoot.size());
        if (S_ISDIR(item.status->st_mode))
            makeLocalFolder(copy);
        else
            copyLocalFile(item.localPath.toByteArray(), copy, poll);
    }
    return name;
}

} // namespace vondle::FileCopier
