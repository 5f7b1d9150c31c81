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

// Packing: the common head, the format's switches, `archive` (the TAR payload for TAR.GZ), "--"
// and the names.
QStringList pack(const ArchiveOptions& options, const QString& archive, const QStringList& names);
// The second TAR.GZ step: the TAR payload compressed with GZIP at the default level. Both paths
// lie in the run's own staging folder.
QStringList gzip(const QString& archive, const QString& payload);

// The technical listing of an archive.
QStringList list(const QString& archive);
// The technical listing of the TAR that a compressed layer unpacked to.
QStringList innerList(const QString& tar);

// Unpacking into `output`, with progress.
QStringList extract(const QString& archive, const QString& output);
// Unpacking the TAR that a compressed layer unpacked to, with progress.
QStringList innerExtract(const QString& tar, const QString& output);
// Unpacking only the compressed layer of a TAR, for a listing or a test: no progress.
QStringList extractLayer(const QString& archive, const QString& output);

// Testing an archive.
QStringList test(const QString& archive);
// Testing the TAR that a compressed layer unpacked to.
QStringList innerTest(const QString& tar);

// "-ttar" for an inner TAR that is not named as one: by its name alone the compressor would try
// another format first and only warn.
QStringList tarType(const QString& tar);

} // namespace vondle::CompressorArguments
