#include "engine/files/ArchiveNames.h"

#include "engine/files/PathTools.h"

#include <QFileInfo>
#include <QSet>

#include <array>
#include <optional>

namespace vondle::ArchiveNames {

namespace {

const std::array<QString, 6>& compressedTarEndings() {
    static const std::array<QString, 6> endings = {
        QStringLiteral(".tar.gz"), QStringLiteral(".tgz"),    QStringLiteral(".tar.bz2"),
        QStringLiteral(".tbz2"),   QStringLiteral(".tar.xz"), QStringLiteral(".txz")};
    return endings;
}

// The first volume of a split archive, which is what the user opens.
const std::array<QString, 2>& firstVolumeEndings() {
    static const std::array<QString, 2> endings = {QStringLiteral(".7z.001"),
                                                   QStringLiteral(".zip.001")};
    return endings;
}

bool isTwoPart(const QString& ending) {
    return ending.count(QLatin1Char('.')) == 2;
}

} // namespace

bool isArchive(const QString& path) {
    static const QSet<QString> extensions = {
        QStringLiteral("zip"), QStringLiteral("7z"),  QStringLiteral("rar"), QStringLiteral("tar"),
        QStringLiteral("gz"),  QStringLiteral("tgz"), QStringLiteral("bz2"), QStringLiteral("tbz2"),
        QStringLiteral("xz"),  QStringLiteral("txz"), QStringLiteral("cab"), QStringLiteral("iso"),
        QStringLiteral("arj"), QStringLiteral("lzh"), QStringLiteral("z"),   QStringLiteral("001")};
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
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

QString stem(const QString& path) {
    const QString name = PathTools::lastComponent(path);
    const QString lower = name.toLower();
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
    return PathTools::pathStem(path);
}

} // namespace vondle::ArchiveNames
