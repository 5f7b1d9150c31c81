#include "engine/runner/CompressorArguments.h"

#include "engine/files/PathTools.h"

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

QStringList innerList(const QString& tar) {
    return QStringList{QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-y")} +
           tarType(tar) + lastly(tar);
}

QStringList extract(const QString& archive, const QString& output) {
    return QStringList{QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-bsp1"),
                       outputSwitch(output)} +
           lastly(archive);
}

QStringList innerExtract(const QString& tar, const QString& output) {
    return QStringList{QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-bsp1")} +
           tarType(tar) + QStringList{outputSwitch(output)} + lastly(tar);
}

QStringList extractLayer(const QString& archive, const QString& output) {
    return QStringList{QStringLiteral("x"), QStringLiteral("-y"), outputSwitch(output)} +
           lastly(archive);
}

QStringList test(const QString& archive) {
    return QStringList{QStringLiteral("t"), QStringLiteral("-y"), QStringLiteral("-bb1")} +
           lastly(archive);
}

QStringList innerTest(const QString& tar) {
    return QStringList{QStringLiteral("t"), QStringLiteral("-y"), QStringLiteral("-bb1")} +
           tarType(tar) + lastly(tar);
}

QStringList tarType(const QString& tar) {
    if (PathTools::pathExtension(tar).toLower() == QStringLiteral("tar"))
        return {};
    return {QStringLiteral("-ttar")};
}

} // namespace vondle::CompressorArguments
