/*
 * Builds each compressor command line as a list of strings from option values. `pack` and
 * `tarStream` share `head`, which puts the verb, "-y", a progress switch, the level, exclusions,
 * password and volume switches first; each then adds its own switches and the input names. The
 * listing, extracting and testing builders are fixed lists ending in "--" and the archive. The
 * stream builders take no path at all.
 */
#include "engine/runner/CompressorArguments.h"

#include <algorithm>

namespace vondle::CompressorArguments {

namespace {

// TarGzip shares the TAR switch, because the gzip layer is made separately at `deflate`'s level. A
// value outside the enum yields an empty string.
QString formatSwitch(ArchiveFormat format) {
    switch (format) {
    case ArchiveFormat::SevenZip:
        return QStringLiteral("-t7z");
    case ArchiveFormat::Zip:
        return QStringLiteral("-tzip");
    case ArchiveFormat::Tar:
    case ArchiveFormat::TarGzip:
        return QStringLiteral("-ttar");
    }
    return {};
}

// The path is joined to the switch with no space: "/tmp/out" gives "-o/tmp/out".
QString outputSwitch(const QString& output) {
    return QStringLiteral("-o") + output;
}

// Every caller appends this last, so nothing ever follows the path.
QStringList lastly(const QString& path) {
    return {QStringLiteral("--"), path};
}

} // namespace

// A format with no switch of its own here, or no format at all, gets the bare "-p".
QStringList password(const QString& password, std::optional<ArchiveFormat> format) {
    if (password.isEmpty())
        return {};
    if (format == ArchiveFormat::SevenZip)
        return {QStringLiteral("-p"), QStringLiteral("-mhe=on")};
    if (format == ArchiveFormat::Zip)
        return {QStringLiteral("-p"), QStringLiteral("-mem=AES256")};
    return {QStringLiteral("-p")};
}

// Only 0 gives nothing; any other value is formatted as it stands, so 100 gives "-v100m".
QStringList volumes(qint64 volumeMB) {
    if (volumeMB == 0)
        return {};
    return {QStringLiteral("-v%1m").arg(volumeMB)};
}

namespace {

// "a", "-y", the progress switch, the level, the exclusions, the password and volume switches.
QStringList head(const ArchiveOptions& options, const QString& progress) {
    // The caller picks the progress switch: `pack` passes "-bsp1"; `tarStream` passes "-bsp2",
    // because its standard output carries the TAR data.
    QStringList arguments = {QStringLiteral("a"), QStringLiteral("-y"), progress,
                             QStringLiteral("-mx=%1").arg(options.level)};
    if (options.excludeMacMetadata)
        arguments << QStringLiteral("-xr!__MACOSX") << QStringLiteral("-xr!.DS_Store");
    arguments << password(options.password, options.format);
    arguments << volumes(options.volumeMB);
    return arguments;
}

} // namespace

// The result is the head, "-sse", the format switch, "-spd", the archive, "--" and then every
// name.
QStringList pack(const ArchiveOptions& options, const QString& archive, const QStringList& names) {
    QStringList arguments = head(options, QStringLiteral("-bsp1"));
    arguments << QStringLiteral("-sse") << formatSwitch(options.format) << QStringLiteral("-spd")
              << archive << QStringLiteral("--");
    arguments << names;
    return arguments;
}

// It has the same shape as `pack`, but "-so" and "-an" replace the archive name, and the format is
// always TAR.
QStringList tarStream(const ArchiveOptions& options, const QStringList& names) {
    QStringList arguments = head(options, QStringLiteral("-bsp2"));
    arguments << QStringLiteral("-sse") << QStringLiteral("-ttar") << QStringLiteral("-spd")
              << QStringLiteral("-so") << QStringLiteral("-an") << QStringLiteral("--");
    arguments << names;
    return arguments;
}

QStringList deflate(int level) {
    // zlib's levels 4 and 5 differ little; vondle's 5 is the level bsdtar and gzip use by default
    // and 9 is zlib's best, so the scale is stretched at the top.
    static constexpr int zlibLevels[] = {6, 1, 2, 3, 5, 6, 7, 8, 9, 9};
    // The clamp keeps any level inside the table. Level 5 gives zlib 6, 0 gives the default 6, 4
    // gives 5, and 8 or 12 gives 9.
    const int zlibLevel = zlibLevels[std::clamp(level, 0, 9)];
    return {QStringLiteral("--level"), QString::number(zlibLevel)};
}

QStringList list(const QString& archive) {
    return QStringList{QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-y")} +
           lastly(archive);
}

QStringList extract(const QString& archive, const QString& output) {
    return QStringList{QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-bsp1"),
                       outputSwitch(output)} +
           lastly(archive);
}

// The list file is joined to "-i@" in one argument and placed before "--", as the header requires.
QStringList extractListed(const QString& archive, const QString& output, const QString& listFile) {
    return QStringList{QStringLiteral("x"),
                       QStringLiteral("-y"),
                       QStringLiteral("-bsp1"),
                       QStringLiteral("-spd"),
                       QStringLiteral("-scsUTF-8"),
                       outputSwitch(output),
                       QStringLiteral("-i@") + listFile} +
           lastly(archive);
}

// Without progress, "-bsp0" is passed so nothing about progress reaches standard error.
QStringList layerStream(const QString& archive, const QString& type, bool progress) {
    return QStringList{QStringLiteral("e"), QStringLiteral("-so"), QStringLiteral("-y"),
                       progress ? QStringLiteral("-bsp2") : QStringLiteral("-bsp0"),
                       QStringLiteral("-t") + type} +
           lastly(archive);
}

// These stream builders name no file, so they need no "--".
QStringList streamList() {
    return {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-si"),
            QStringLiteral("-ttar"), QStringLiteral("-y")};
}

QStringList streamTest() {
    return {QStringLiteral("t"), QStringLiteral("-bb1"), QStringLiteral("-si"),
            QStringLiteral("-ttar"), QStringLiteral("-y")};
}

QStringList streamExtract(const QString& output) {
    return {QStringLiteral("x"), QStringLiteral("-si"), QStringLiteral("-ttar"),
            QStringLiteral("-y"), outputSwitch(output)};
}

QStringList test(const QString& archive) {
    return QStringList{QStringLiteral("t"), QStringLiteral("-y"), QStringLiteral("-bb1")} +
           lastly(archive);
}

} // namespace vondle::CompressorArguments
