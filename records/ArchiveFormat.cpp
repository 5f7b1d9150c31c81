#include "ArchiveFormat.h"

namespace vondle {

QString rawValue(ArchiveFormat format) {
    switch (format) {
    case ArchiveFormat::SevenZip:
        return QStringLiteral("sevenZip");
    case ArchiveFormat::Zip:
        return QStringLiteral("zip");
    case ArchiveFormat::Tar:
        return QStringLiteral("tar");
    case ArchiveFormat::TarGzip:
        return QStringLiteral("tarGzip");
    }
    return {};
}

std::optional<ArchiveFormat> archiveFormatFromRawValue(QStringView raw) {
    for (ArchiveFormat format : allArchiveFormats) {
        if (rawValue(format) == raw)
            return format;
    }
    return std::nullopt;
}

QString title(ArchiveFormat format) {
    switch (format) {
    case ArchiveFormat::SevenZip:
        return QStringLiteral("7z");
    case ArchiveFormat::Zip:
        return QStringLiteral("ZIP");
    case ArchiveFormat::Tar:
        return QStringLiteral("TAR");
    case ArchiveFormat::TarGzip:
        return QStringLiteral("TAR.GZ");
    }
    return {};
}

QString fileExtension(ArchiveFormat format) {
    switch (format) {
    case ArchiveFormat::SevenZip:
        return QStringLiteral("7z");
    case ArchiveFormat::Zip:
        return QStringLiteral("zip");
    case ArchiveFormat::Tar:
        return QStringLiteral("tar");
    case ArchiveFormat::TarGzip:
        return QStringLiteral("tar.gz");
    }
    return {};
}

bool supportsPassword(ArchiveFormat format) {
    return format == ArchiveFormat::SevenZip || format == ArchiveFormat::Zip;
}

bool supportsVolumes(ArchiveFormat format) {
    return format == ArchiveFormat::SevenZip || format == ArchiveFormat::Zip;
}

} // namespace vondle
