#pragma once

#include <QByteArrayView>
#include <QString>

// What the program takes a file name to say about an archive: every archive extension list
// lives here, and the model, the naming of outputs and the unpacking all read it.
namespace vondle::ArchiveNames {

// Whether the name's last extension, in any letter case, is one the program opens as an archive
// (zip, 7z, rar, tar, gz, tgz, bz2, tbz2, xz, txz, cab, iso, arj, lzh, z, 001, tbz, tb2, zst,
// tzst, taz, lzma, lz, tlz, cpio).
bool isArchive(const QString& path);

// A TAR in a compressed stream by its name, in any letter case, on the last component: .tar.gz,
// .tgz, .tar.bz2, .tbz2, .tbz, .tb2, .tar.xz, .txz, .tar.zst, .tzst, .tar.Z, .taz, .tar.lzma,
// .tar.lz, .tlz, .pax.Z.
bool isCompressedTar(const QString& path);

// Whether the name is that of a later volume of a split set, which cannot be opened alone: the
// second and later ".partN.rar", the old RAR continuations ".r00" to ".r99", and the numbered
// volumes from ".002" on (".7z.002", ".zip.003", …).
bool isLaterVolume(const QString& path);

// The name under which the compressor writes the one member of a compressed stream (`type` as
// its listing names it: "gzip", "bzip2", "xz", "zstd", "Z", "lzma") that states no name of its
// own: the archive's name without the stream's extension (".tgz" and its like end in ".tar"
// instead), or with "~" appended when the extension is not one of the stream's.
QString streamMemberName(const QString& archive, QByteArrayView type);

// The archive's name without its archive ending: a two-part one (".tar.gz", ".7z.001",
// ".cpio.gz", ".iso.xz", …) when it has one, else its last extension.
QString stem(const QString& path);

} // namespace vondle::ArchiveNames
