#include "engine/runner/CompressorArguments.h"

namespace vondle::CompressorArguments {

namespace {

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

QString outputSwitch(const QString& output) {
    return QStringLiteral("-o") + output;
}

QStringList lastly(const QString& path) {
    return {QStringLiteral("--"), path};
}

} // namespace

QStringList password(const QString& password, std::optional<ArchiveFormat> format) {
    if (password.isEmpty())
        return {};
    if (format == ArchiveFormat::SevenZip)
        return {QStringLiteral("-p"), QStringLiteral("-mhe=on")};
    if (format == ArchiveFormat::Zip)
        return {QStringLiteral("-p"), QStringLiteral("-mem=AES256")};
    return {QStringLiteral("-p")};
}

QStringList volumes(qint64 volumeMB) {
    if (volumeMB == 0)
        return {};
    return {QStringLiteral("-v%1m").arg(volumeMB)};
}

QStringList pack(const ArchiveOptions& options, const QString& archive, const QStringList& names) {
    QStringList arguments = {QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-bsp1"),
                             QStringLiteral("-mx=%1").arg(options.level)};
    if (options.excludeMacMetadata)
        arguments << QStringLiteral("-xr!__MACOSX") << QStringLiteral("-xr!.DS_Store");
    arguments << password(options.password, options.format);
    arguments << volumes(options.volumeMB);
    arguments << QStringLiteral("-sse") << formatSwitch(options.format) << QStringLiteral("-spd")
              << archive << QStringLiteral("--");
    arguments << names;
    return arguments;
}

QStringList gzip(const QString& archive, const QString& payload) {
    return {QStringLiteral("a"),
            QStringLiteral("-y"),
            QStringLiteral("-bsp1"),
            QStringLiteral("-tgzip"),
            archive,
            payload};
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

QStringList layerStream(const QString& archive, const QString& type, bool progress) {
    return QStringList{QStringLiteral("e"), QStringLiteral("-so"), QStringLiteral("-y"),
                       progress ? QStringLiteral("-bsp2") : QStringLiteral("-bsp0"),
                       QStringLiteral("-t") + type} +
           lastly(archive);
}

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
