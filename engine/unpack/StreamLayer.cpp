/*
 * Tells the compression layer of a file from its first six bytes and, once decoded, what the layer
 * holds. `of` reads at most six bytes through `firstBytes`, tests them against each format's
 * leading mark in turn, and turns to the file's name only for LZMA, which has no mark. `innerOf`
 * takes the decoded head: a TAR header with a right checksum comes first, then the cpio marks, and
 * last the name below the stream's extension. `typeName` and `decodedByEngine` only map the enum.
 */
#include "engine/unpack/StreamLayer.h"

#include "engine/files/PathTools.h"
#include "engine/files/UniqueFd.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vondle {

namespace {

// Enough for the longest mark that `of` tests, the six-byte xz mark.
constexpr qsizetype magicBytes = 6;

QByteArray firstBytes(const QString& archive) {
    // Not blocking: the path may name a pipe, which is not read here.
    const UniqueFd fd(::open(QFile::encodeName(archive).constData(),
                             O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    // A failed open or anything but a regular file gives an empty array, which matches no mark, so
    // `of` returns None.
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    QByteArray bytes(magicBytes, '\0');
    const ssize_t got = ::pread(fd.get(), bytes.data(), magicBytes, 0);
    // A read error or an empty file leaves zero bytes, and a three-byte file keeps just three.
    // Bytes never read are not left as zeros that a mark could match.
    bytes.truncate(got > 0 ? got : 0);
    return bytes;
}

bool endsWithAny(const QString& name, std::initializer_list<const char*> endings) {
    for (const char* ending : endings) {
        if (name.endsWith(QLatin1String(ending)))
            return true;
    }
    return false;
}

// An LZMA stream starts with its properties byte, lc + lp * 9 + pb * 45, which is below 225.
bool mayBeLzma(const QByteArray& bytes, const QString& archive) {
    // Lowercased, so "A.TLZ" matches ".tlz".
    const QString name = PathTools::lastComponent(archive).toLower();
    // For example, lc 3, lp 0 and pb 2 give 93, which passes the check for "x.lzma". An empty head
    // never passes.
    return !bytes.isEmpty() && static_cast<unsigned char>(bytes.at(0)) < 225 &&
           endsWithAny(name, {".lzma", ".tlz"});
}

// The name below the stream's own extension: "a.iso" for "a.iso.xz".
QString innerName(const QString& archive) {
    return PathTools::pathStem(archive).toLower();
}

} // namespace

StreamLayer::Format StreamLayer::of(const QString& archive) {
    const QByteArray bytes = firstBytes(archive);
    if (bytes.startsWith("\x1f\x8b"))
        return Format::Gzip;
    if (bytes.startsWith("BZh"))
        return Format::Bzip2;
    if (bytes.startsWith(QByteArrayView("\xfd"
                                        "7zXZ\0",
                                        6)))
        return Format::Xz;
    if (bytes.startsWith("\x28\xb5\x2f\xfd"))
        return Format::Zstd;
    if (bytes.startsWith("\x1f\x9d"))
        return Format::Compress;
    if (bytes.startsWith("LZIP"))
        return Format::Lzip;
    // Tested after every mark, so a ".tlz" file that starts with lzip's mark is Lzip.
    if (mayBeLzma(bytes, archive))
        return Format::Lzma;
    return Format::None;
}

QString StreamLayer::typeName(Format format) {
    switch (format) {
    case Format::Gzip:
        return QStringLiteral("gzip");
    case Format::Bzip2:
        return QStringLiteral("bzip2");
    case Format::Xz:
        return QStringLiteral("xz");
    case Format::Zstd:
        return QStringLiteral("zstd");
    case Format::Compress:
        return QStringLiteral("Z");
    case Format::Lzma:
        return QStringLiteral("lzma");
    case Format::Lzip:
        return QStringLiteral("lzip");
    case Format::None:
        break;
    }
    // None gives an empty name.
    return {};
}

bool StreamLayer::decodedByEngine(Format format) {
    return format == Format::Gzip || format == Format::Lzip;
}

StreamLayer::Inner StreamLayer::innerOf(QByteArrayView head, const QString& archive) {
    // With the header required, an all-zero block does not count as a TAR here.
    if (startsAsTar(head, true))
        return Inner::Tar;
    // New ASCII, its CRC form, old ASCII, and the old binary form in either byte order.
    for (const char* mark : {"070701", "070702", "070707", "\xc7\x71", "\x71\xc7"}) {
        if (head.startsWith(mark))
            return Inner::Cpio;
    }
    // The stem is lowercased, so "A.ISO.xz" gives "a.iso" and a disc image.
    if (innerName(archive).endsWith(QLatin1String(".iso")))
        return Inner::DiscImage;
    return Inner::File;
}

bool StreamLayer::startsAsTar(QByteArrayView head, bool headerRequired) {
    constexpr qsizetype block = 512;
    constexpr qsizetype checksumAt = 148;
    constexpr qsizetype checksumBytes = 8;
    // A head shorter than one 512-byte block is never a TAR.
    if (head.size() < block)
        return false;
    bool zeros = true;
    unsigned sum = 0;
    int signedSum = 0;
    for (qsizetype i = 0; i < block; ++i) {
        const bool inField = i >= checksumAt && i < checksumAt + checksumBytes;
        // The checksum field is summed as eight spaces, as it was when the writer computed it.
        // `zeros` still looks at the real bytes, including that field.
        const char byte = inField ? ' ' : head[i];
        zeros = zeros && head[i] == 0;
        sum += static_cast<unsigned char>(byte);
        signedSum += static_cast<signed char>(byte);
    }
    // An all-zero block is the end marker of an empty TAR.
    if (zeros)
        return !headerRequired;
    bool ok = false;
    // NULs become spaces and the result is trimmed, so "0001750\0" reads as octal 1750. A field
    // with a non-octal digit fails to parse, and the head is then no TAR.
    const QByteArray field =
        head.sliced(checksumAt, checksumBytes).toByteArray().replace('\0', ' ').trimmed();
    const long stored = field.toLong(&ok, 8);
    // Old writers summed the bytes as signed characters.
    return ok && (stored == static_cast<long>(sum) || stored == signedSum);
}

} // namespace vondle
