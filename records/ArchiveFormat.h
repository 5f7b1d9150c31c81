#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vondle {

// The output formats of a compression job, in declaration order.
enum class ArchiveFormat { SevenZip, Zip, Tar, TarGzip };

inline constexpr std::array<ArchiveFormat, 4> allArchiveFormats{
    ArchiveFormat::SevenZip, ArchiveFormat::Zip, ArchiveFormat::Tar, ArchiveFormat::TarGzip};

// The raw value, also used as the format's identity.
QString rawValue(ArchiveFormat format);
std::optional<ArchiveFormat> archiveFormatFromRawValue(QStringView raw);

// The name shown to the user ("7z", "ZIP", "TAR", "TAR.GZ").
QString title(ArchiveFormat format);
// The file extension without the leading dot ("tar.gz" for TAR.GZ).
QString fileExtension(ArchiveFormat format);
// What a format can take besides its inputs, all read from one table: a choice of compression
// level, encryption, splitting into volumes.
bool supportsLevels(ArchiveFormat format);
bool supportsPassword(ArchiveFormat format);
bool supportsVolumes(ArchiveFormat format);

} // namespace vondle
