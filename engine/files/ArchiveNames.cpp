/*
 * Reads what a file name says about an archive, using only the name's text and never the file
 * itself. Two shared tables of lower-case endings (compressed TAR endings and first-volume
 * endings) serve both isCompressedTar and stem. stem tries them in that order, then a cpio/iso
 * regex, and falls back to the plain last-extension stem. isArchive looks only at the last
 * extension. Letter case is ignored by lowering the name, never the tables, so every table entry
 * must stay lower case.
 */
#include "engine/files/ArchiveNames.h"

#include "engine/files/PathTools.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <array>
#include <optional>

namespace vondle::ArchiveNames {

namespace {

// In lower case: ".tar.Z" and ".pax.Z" are matched as ".tar.z" and ".pax.z".
const std::array<QString, 16>& compressedTarEndings() {
    // Built once on first call and shared by isCompressedTar and stem. The leading dot on each
    // ending keeps a name like "archivetgz" from matching ".tgz".
    static const std::array<QString, 16> endings = {
        QStringLiteral(".tar.gz"),   QStringLiteral(".tgz"),    QStringLiteral(".tar.bz2"),
        QStringLiteral(".tbz2"),     QStringLiteral(".tbz"),    QStringLiteral(".tb2"),
        QStringLiteral(".tar.xz"),   QStringLiteral(".txz"),    QStringLiteral(".tar.zst"),
        QStringLiteral(".tzst"),     QStringLiteral(".tar.z"),  QStringLiteral(".taz"),
        QStringLiteral(".tar.lzma"), QStringLiteral(".tar.lz"), QStringLiteral(".tlz"),
        QStringLiteral(".pax.z")};
    return endings;
}

// The first volume of a split archive, which is what the user opens.
const std::array<QString, 2>& firstVolumeEndings() {
    static const std::array<QString, 2> endings = {QStringLiteral(".7z.001"),
                                                   QStringLiteral(".zip.001")};
    return endings;
}

// Counts dots: ".tar.gz" and ".7z.001" give 2 and are stripped whole by stem, while ".tgz" gives 1
// and is left to the last-extension fallback.
bool isTwoPart(const QString& ending) {
    return ending.count(QLatin1Char('.')) == 2;
}

} // namespace

// The set holds extensions without their dot, in lower case, so "A.ZIP" matches through "zip".
bool isArchive(const QString& path) {
    static const QSet<QString> extensions = {
        QStringLiteral("zip"),  QStringLiteral("7z"),   QStringLiteral("rar"),
        QStringLiteral("tar"),  QStringLiteral("gz"),   QStringLiteral("tgz"),
        QStringLiteral("bz2"),  QStringLiteral("tbz2"), QStringLiteral("xz"),
        QStringLiteral("txz"),  QStringLiteral("cab"),  QStringLiteral("iso"),
        QStringLiteral("arj"),  QStringLiteral("lzh"),  QStringLiteral("z"),
        QStringLiteral("001"),  QStringLiteral("tbz"),  QStringLiteral("tb2"),
        QStringLiteral("zst"),  QStringLiteral("tzst"), QStringLiteral("taz"),
        QStringLiteral("lzma"), QStringLiteral("lz"),   QStringLiteral("tlz"),
        QStringLiteral("cpio")};
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name with no dot, such as "README", is never an archive. A name like ".zip" has its dot at
    // 0 and still yields "zip".
    if (dot < 0)
        return false;
    return extensions.contains(name.mid(dot + 1).toLower());
}

bool isCompressedTar(const QString& path) {
    const QString name = PathTools::lastComponent(path).toLower();
    for (const QString& ending : compressedTarEndings()) {
        if (name.endsWith(ending))
            return true;
    }
    return false;
}

bool isLaterVolume(const QString& path) {
    // Group 1 wraps all three alternatives; group 2 is the part number and group 3 the bare
    // number. "x.part1.rar" and "x.001" fail, because 0* cannot leave a 2–9 or a multi-digit
    // non-zero number. "x.part10.rar", "x.r00" and "x.002" match.
    static const QRegularExpression later(
        QStringLiteral("(\\.part0*([2-9]|[1-9]\\d+)\\.rar|\\.r\\d\\d|\\.0*([2-9]|[1-9]\\d+))$"),
        QRegularExpression::CaseInsensitiveOption);
    // Needs three or more trailing digits: "x.002" passes it, but "x.2", which also matches group
    // 3, does not.
    static const QRegularExpression numbered(QStringLiteral("\\.\\d{3,}$"));
    const QString name = PathTools::lastComponent(path);
    const QRegularExpressionMatch match = later.match(name);
    if (!match.hasMatch())
        return false;
    // A bare number is a volume only in the split sets' form of at least three digits.
    return !match.captured(3).isEmpty() ? numbered.match(name).hasMatch() : true;
}

// A row is chosen only when both the stream type and the lowered extension agree. "data.tgz" with
// "gzip" gives "data.tar", "notes.gz" gives "notes", and "notes.gz" with "xz" gives "notes.gz~".
QString streamMemberName(const QString& archive, QByteArrayView type) {
    struct Ending {
        const char* type;
        const char* extension;
        bool tar; // stands for ".tar" plus the stream's extension
    };
    static constexpr Ending endings[] = {
        {"gzip", "gz", false},      {"gzip", "gzip", false}, {"gzip", "tgz", true},
        {"gzip", "tpz", true},      {"bzip2", "bz2", false}, {"bzip2", "bzip2", false},
        {"bzip2", "tbz2", true},    {"bzip2", "tbz", true},  {"xz", "xz", false},
        {"xz", "txz", true},        {"zstd", "zst", false},  {"zstd", "tzst", true},
        {"Z", "z", false},          {"Z", "taz", true},      {"lzma", "lzma", false},
        {"lzma86", "lzma86", false}};
    const QString name = PathTools::lastComponent(archive);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0 leaves a hidden name like ".gz" without an extension, so it becomes ".gz~" rather
    // than an empty name.
    const QString extension = dot > 0 ? name.mid(dot + 1).toLower() : QString();
    for (const Ending& ending : endings) {
        // The type is compared exactly, so "Z" is not "z", while the extension was lowered above.
        if (type == QByteArrayView(ending.type) && extension == QLatin1String(ending.extension))
            return name.left(dot) + (ending.tar ? QStringLiteral(".tar") : QString());
    }
    return name + QLatin1Char('~');
}

QString stem(const QString& path) {
    const QString name = PathTools::lastComponent(path);
    const QString lower = name.toLower();
    // Matches on the lowered copy but cuts the original, so "Backup.TAR.GZ" gives "Backup" with
    // its case kept.
    const auto strip = [&](const QString& ending) -> std::optional<QString> {
        if (isTwoPart(ending) && lower.endsWith(ending))
            return name.left(name.size() - ending.size());
        return std::nullopt;
    };
    for (const QString& ending : compressedTarEndings()) {
        if (const auto stripped = strip(ending))
            return *stripped;
    }
    for (const QString& ending : firstVolumeEndings()) {
        if (const auto stripped = strip(ending))
            return *stripped;
    }
    // A cpio archive or a disc image in a compressed stream loses both extensions.
    static const QRegularExpression streamedArchive(
        QStringLiteral("\\.(cpio|iso)\\.(gz|bz2|xz|zst|z|lz|lzma)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = streamedArchive.match(name);
    // capturedStart() > 0 keeps a name that is only ".cpio.gz" from becoming empty; such a name
    // goes on to pathStem.
    if (match.hasMatch() && match.capturedStart() > 0)
        return name.left(match.capturedStart());
    // Single-part endings such as ".tgz" or ".zip" end here.
    return PathTools::pathStem(path);
}

} // namespace vondle::ArchiveNames
