#pragma once

#include "records/ArchiveOptions.h"

#include <QString>
#include <QStringList>

#include <optional>

// Every command line the engine gives the compressor, built from plain values and nothing else,
// so that each can be held against an exact list. Wherever a path that names an archive or an
// input comes last, "--" stands before it: a path that starts with "-" is never read as a switch.
namespace vondle::CompressorArguments {

// "-p" (the password itself goes to the compressor's standard input) with the format's
// encryption switches; nothing without a password.
QStringList password(const QString& password, std::optional<ArchiveFormat> format);
// "-v<n>m" for volumes of n MB; nothing for 0.
QStringList volumes(qint64 volumeMB);

// Packing: the common head, the format's switches, `archive`, "--" and the names.
QStringList pack(const ArchiveOptions& options, const QString& archive, const QStringList& names);
// The TAR of a TAR.GZ written to standard output for the gzip compressor at the pipe's far end,
// with its progress and messages on standard error: the common head and the names as for `pack`,
// no archive name.
QStringList tarStream(const ArchiveOptions& options, const QStringList& names);
// The engine's gzip compressor at the zlib level that stands for vondle's `level`: 1 is zlib's
// fastest, 5 its default (6), 9 its best; 0, which the GZIP step has always ignored, is the
// default too.
QStringList deflate(int level);

// The technical listing of an archive.
QStringList list(const QString& archive);
// Unpacking into `output`, with progress.
QStringList extract(const QString& archive, const QString& output);
// Unpacks only the members named in `listFile` (UTF-8, one name a line), matched literally: the
// list comes as a switch, before "--", since a name after it is taken as a name.
QStringList extractListed(const QString& archive, const QString& output, const QString& listFile);
// A compressed stream of the compressor's `type` ("bzip2", "xz", "zstd", "Z", "lzma", …)
// decompressed to standard output for a reader of the stream; its progress, when wanted, and its
// messages go to standard error. The type is named, since LZMA has no mark the compressor could
// tell it by and names such as ".tlz" are not its own.
QStringList layerStream(const QString& archive, const QString& type, bool progress);
// Reading a TAR from standard input: "-ttar", because a stream has no name to tell it by. Its
// technical listing, its test, and unpacking it into `output`.
QStringList streamList();
QStringList streamTest();
QStringList streamExtract(const QString& output);

// Testing an archive.
QStringList test(const QString& archive);
} // namespace vondle::CompressorArguments
