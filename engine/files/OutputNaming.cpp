/*
 * Picks output names that do not collide with existing items by appending " (2)", " (3)", and so
 * on to the stem. The numbered* functions build the k-th candidate, and the unused* functions
 * probe candidates with itemExists until one is free. The loops have no bound; they end at the
 * first free candidate.
 */
#include "engine/files/OutputNaming.h"

#include "engine/files/ArchiveNames.h"
#include "engine/files/PathTools.h"

namespace vondle::OutputNaming {

namespace {

QString numberTag(int k) {
    // k = 1 carries no tag: "Report", then "Report (2)".
    return k == 1 ? QString() : QStringLiteral(" (") + QString::number(k) + QLatin1Char(')');
}

} // namespace

QString unusedArchiveURL(const QString& parent, const QString& stem, const QString& suffix,
                         bool volumes) {
    for (int k = 1;; ++k) {
        const QString candidate = numberedArchiveURL(parent, stem, suffix, k);
        if (PathTools::itemExists(candidate))
            continue;
        // With volumes, the folder parent/stem (k) must be free too. Example: "a.7z" is free but a
        // folder "a" exists, so "a (2).7z" is tried.
        if (!volumes || !PathTools::itemExists(PathTools::join(parent, stem + numberTag(k))))
            return candidate;
    }
}

QString numberedArchiveURL(const QString& parent, const QString& stem, const QString& suffix,
                           int k) {
    QString name = stem + numberTag(k);
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return PathTools::join(parent, name);
}

QString numberedFolderURL(const QString& location, int k) {
    return location + numberTag(k);
}

QString unusedURL(const QString& location) {
    if (!PathTools::itemExists(location))
        return location;
    const QString folder = PathTools::parentPath(location);
    const QString extension = PathTools::pathExtension(location);
    const QString base = PathTools::pathStem(location);
    // Starts at 2 because the location itself was found taken: "photo.jpg" leads to "photo
    // (2).jpg".
    for (int k = 2;; ++k) {
        QString name = base + numberTag(k);
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
        const QString candidate = PathTools::join(folder, name);
        if (!PathTools::itemExists(candidate))
            return candidate;
    }
}

QString unusedFolderURL(const QString& location) {
    if (!PathTools::itemExists(location))
        return location;
    for (int k = 2;; ++k) {
        // The tag goes after the whole name, so "x.part1 已解压" becomes "x.part1 已解压 (2)".
        const QString candidate = numberedFolderURL(location, k);
        if (!PathTools::itemExists(candidate))
            return candidate;
    }
}

bool isValidArchiveName(const QString& name) {
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char(':')) &&
           !name.contains(QLatin1Char('\n'));
}

QString suggestedArchiveName(const QString& firstInput) {
    return PathTools::pathStem(firstInput);
}

QString archiveStem(const QString& name, const QString& extension) {
    // Matching ignores case, but a name without the ending is returned whole: "归档.tar" with "zip"
    // stays "归档.tar".
    const QString ending = QLatin1Char('.') + extension.toLower();
    if (name.toLower().endsWith(ending))
        return name.left(name.size() - ending.size());
    return name;
}

QString extractionStem(const QString& archive) {
    return ArchiveNames::stem(archive) + QStringLiteral(" 已解压");
}

} // namespace vondle::OutputNaming
