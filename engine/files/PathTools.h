#pragma once

#include <QString>
#include <QStringList>

namespace vondle::PathTools {

// The path with "." and ".." removed and its symbolic links resolved as far as it exists.
QString resolvedStandardPath(const QString& path);
// The parent folder of an absolute path.
QString parentPath(const QString& path);
QString lastComponent(const QString& path);
// Joins a folder and a relative name.
QString join(const QString& folder, const QString& name);
// The text after the last dot of the last component; empty for none, for a dot at the very end,
// and for a leading dot alone (".profile" has no extension).
QString pathExtension(const QString& path);
// The last component with its extension and dot removed when there is one.
QString pathStem(const QString& path);

// The names in a folder (hidden ones included), sorted by code point after canonical
// normalisation; the platform's error when the folder cannot be read.
QStringList sortedFolderNames(const QString& folder);

// Creates one folder whose parent exists; the platform's error when that fails.
void makeFolder(const QString& path);

// True when anything is at the path, a dangling symbolic link included.
bool itemExists(const QString& path);

// Moves an item within one volume in a single step that never replaces anything: if the target
// exists, it fails with the platform's error (EEXIST) and nothing changes.
void moveNoReplace(const QString& from, const QString& to);

} // namespace vondle::PathTools
