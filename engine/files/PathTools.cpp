/*
 * Path helpers built on plain strings, plus a few direct POSIX calls. The splitting helpers work
 * on the QDir::cleanPath form of a path and build on one another: pathStem uses pathExtension,
 * which uses lastComponent, and resolvedStandardPath climbs through parentPath and join. The
 * file-system calls report failure through throwFileError with the call's name and the path.
 */
#include "engine/files/PathTools.h"

#include "engine/files/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>

namespace vondle::PathTools {

QString resolvedStandardPath(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    // canonicalFilePath is empty for a path that does not exist, so the nearest existing ancestor
    // is resolved and the missing components are joined back on: for /link/new/file where only
    // /link exists, /link is resolved and new and file are re-appended.
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString parent = parentPath(clean);
    // "/" and "." are their own parents, which ends the recursion.
    if (parent == clean)
        return clean;
    return join(resolvedStandardPath(parent), lastComponent(clean));
}

QString parentPath(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    // "a/b" gives "a"; "/a" gives "/" because a slash at index 0 is the root; "a" with no slash
    // gives ".".
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return clean.left(slash);
}

QString lastComponent(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    if (clean == QStringLiteral("/"))
        return clean;
    // With no slash, lastIndexOf gives -1, so mid(0) returns the whole name.
    return clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
}

QString join(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString pathExtension(const QString& path) {
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "x.tar.gz" gives "gz"; ".profile" has its dot at index 0 and "a." ends in its dot, so both
    // give an empty extension.
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

QString pathStem(const QString& path) {
    const QString name = lastComponent(path);
    const QString extension = pathExtension(path);
    if (extension.isEmpty())
        return name;
    // Drops the extension and its dot: "x.tar.gz" gives "x.tar".
    return name.left(name.size() - extension.size() - 1);
}

QStringList sortedFolderNames(const QString& folder) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        throwFileError("opendir", folder);
    QStringList names;
    // readdir returns null both at the end and on error, so errno is cleared first and only a
    // changed errno marks a failure.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            names << QFile::decodeName(entry->d_name);
    }
    // Saved before closedir, which may set errno itself.
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
        throwFileError("readdir", folder, error);
    // Compares the UCS-4 code points of the NFC forms, so the order ignores the locale, and an é
    // written as e plus a combining accent sorts the same as the single composed é.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.normalized(QString::NormalizationForm_C).toUcs4() <
               b.normalized(QString::NormalizationForm_C).toUcs4();
    });
    return names;
}

void makeFolder(const QString& path) {
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0)
        throwFileError("mkdir", path);
}

bool itemExists(const QString& path) {
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

void moveNoReplace(const QString& from, const QString& to) {
    // RENAME_NOREPLACE makes the existence check and the move one step, so an item that appears at
    // the target meanwhile is never overwritten.
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                    QFile::encodeName(to).constData(), RENAME_NOREPLACE) != 0)
        throwFileError("rename", from, to);
}

} // namespace vondle::PathTools
