#pragma once

#include <QString>

// What the program takes a file name to say about an archive: every archive extension list
// lives here, and the model, the naming of outputs and the unpacking all read it.
namespace vondle::ArchiveNames {

// Whether the name's last extension, in any letter case, is one the program opens as an archive
// (zip, 7z, rar, tar, gz, tgz, bz2, tbz2, xz, txz, cab, iso, arj, lzh, z, 001).
bool isArchive(const QString& path);

// .tar.gz, .tgz, .tar.bz2, .tbz2, .tar.xz, .txz, in any letter case, on the last component.
bool isCompressedTar(const QString& path);

// The archive's name without its archive ending: a two-part one (".tar.gz", ".7z.001", …) when
// it has one, else its last extension.
QString stem(const QString& path);

} // namespace vondle::ArchiveNames
