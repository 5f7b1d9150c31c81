/*
 * Provides string helpers for splitting, joining and resolving paths, plus two calls that touch
 * the file system without following links: an existence test and a rename that never overwrites.
 */
#include "PathTools.h"

#include "FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace vondle::PathTools {

// A path that does not exist yet has no canonical form, so the nearest existing ancestor is
// resolved and the missing names are added back.
QString resolvedStandardPath(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString parent = parentPath(clean);
    // The parent equals the path itself for "/" or ".", which ends the recursion.
    if (parent == clean)
        return clean;
    return join(resolvedStandardPath(parent), lastComponent(clean));
}

QString parentPath(const QString& path) {
    const QString clean = QDir::cleanPath(path);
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
    // A leading or trailing dot means no extension: ".bashrc" and "a." give an empty string, while
    // "a.tar.gz" gives "gz".
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

QString pathStem(const QString& path) {
    const QString name = lastComponent(path);
    const QString extension = pathExtension(path);
    if (extension.isEmpty())
        return name;
    // Drops the extension and its dot, so "a.tar.gz" gives "a.tar".
    return name.left(name.size() - extension.size() - 1);
}

bool itemExists(const QString& path) {
    struct stat status;
    // Uses lstat, so a dangling link still counts as an existing item.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

void moveNoReplace(const QString& from, const QString& to) {
    // RENAME_NOREPLACE makes the kernel fail rather than replace an item that already holds the
    // target name.
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                    QFile::encodeName(to).constData(), RENAME_NOREPLACE) != 0)
        throwFileError("rename", from, to);
}

} // namespace vondle::PathTools
