/*
 * Maps each ArchiveFormat to its raw name, shown title, file extension and capability flags
 * through one constant table. The static_asserts fail the build if the table's length or row order
 * stops matching allArchiveFormats. This lets traits index the table by the enum value without any
 * search.
 */
#include "ArchiveFormat.h"

#include <cstddef>
#include <iterator>

namespace vondle {

namespace {

struct FormatCapabilities {
    bool levels;
    bool password;
    bool volumes;
};

struct FormatTraits {
    ArchiveFormat format;
    const char16_t* raw;
    const char16_t* title;
    const char16_t* extension;
    FormatCapabilities capabilities;
};

// One row per format, in declaration order.
constexpr FormatTraits formatTable[] = {
    {ArchiveFormat::SevenZip, u"sevenZip", u"7z", u"7z", {true, true, true}},
    {ArchiveFormat::Zip, u"zip", u"ZIP", u"zip", {true, true, true}},
    {ArchiveFormat::Tar, u"tar", u"TAR", u"tar", {false, false, false}},
    {ArchiveFormat::TarGzip, u"tarGzip", u"TAR.GZ", u"tar.gz", {false, false, false}},
};

static_assert(std::size(formatTable) == allArchiveFormats.size());

constexpr bool tableFollowsDeclarationOrder() {
    for (std::size_t i = 0; i < allArchiveFormats.size(); ++i) {
        if (formatTable[i].format != allArchiveFormats[i])
            return false;
    }
    return true;
}

static_assert(tableFollowsDeclarationOrder());

// Indexing by the enumerator's integer is valid only because of the order check above; Tar is 2,
// and row 2 is the tar row.
const FormatTraits& traits(ArchiveFormat format) {
    return formatTable[static_cast<std::size_t>(format)];
}

} // namespace

QString rawValue(ArchiveFormat format) {
    return QString::fromUtf16(traits(format).raw);
}

// A linear, case-sensitive comparison against each raw value. "tarGzip" yields TarGzip, while
// "TarGzip" or an empty text yields nullopt.
std::optional<ArchiveFormat> archiveFormatFromRawValue(QStringView raw) {
    for (ArchiveFormat format : allArchiveFormats) {
        if (rawValue(format) == raw)
            return format;
    }
    return std::nullopt;
}

QString title(ArchiveFormat format) {
    return QString::fromUtf16(traits(format).title);
}

QString fileExtension(ArchiveFormat format) {
    return QString::fromUtf16(traits(format).extension);
}

bool supportsLevels(ArchiveFormat format) {
    return traits(format).capabilities.levels;
}

bool supportsPassword(ArchiveFormat format) {
    return traits(format).capabilities.password;
}

bool supportsVolumes(ArchiveFormat format) {
    return traits(format).capabilities.volumes;
}

} // namespace vondle
