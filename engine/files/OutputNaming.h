#pragma once

#include <QString>

namespace vondle::OutputNaming {

// The archive location parent/stem[ (k)].suffix for the first k at which nothing exists; with
// volumes, also nothing at parent/stem[ (k)], where the volume folder would be published.
QString unusedArchiveURL(const QString& parent, const QString& stem, const QString& suffix,
                         bool volumes);

// The k-th candidate of that numbering: parent/stem.suffix for k = 1, parent/stem (k).suffix
// after it; without a suffix, no dot either.
QString numberedArchiveURL(const QString& parent, const QString& stem, const QString& suffix,
                           int k);
// The k-th candidate for a folder: the location itself for k = 1, "location (k)" after it.
QString numberedFolderURL(const QString& location, int k);

// For a file: the location itself when nothing exists there, else the first free
// "base (k).ext" beside it.
QString unusedURL(const QString& location);

// For a folder, whose name has no extension: the location itself when nothing exists there, else
// the first free "name (k)" beside it ("x.part1 已解压 (2)", never "x (2).part1 已解压").
QString unusedFolderURL(const QString& location);

// Whether a trimmed archive name may be used at all: not empty, not "." or "..", and free of "/",
// ":" and line feeds, so that the archive lands in the chosen folder under that very name.
bool isValidArchiveName(const QString& name);

// The archive name an input suggests: its last component without its last extension.
QString suggestedArchiveName(const QString& firstInput);

// The stem of an archive name for a format's extension: "归档.ZIP" with "zip" gives "归档".
QString archiveStem(const QString& name, const QString& extension);

// The name of the folder an archive is unpacked into: its name without the archive endings
// (".tar.gz", ".7z.001", … or its last extension) followed by " 已解压".
QString extractionStem(const QString& archive);

} // namespace vondle::OutputNaming
