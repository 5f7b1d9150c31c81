/*
 * Holds the member paths a user picked and checks them against an archive's listing.
 * requireListable refuses names a list file cannot carry. select() keeps each listing entry that
 * is a chosen path or lies below one, sums the sizes, and refuses any chosen path that no entry
 * matched. outermost() drops paths below another chosen path and drops repeats. writeListFile
 * writes every path for the compressor.
 */
#include "engine/unpack/ChosenMembers.h"

#include "engine/EngineError.h"
#include "engine/files/FdIo.h"
#include "engine/files/FileError.h"
#include "engine/files/UniqueFd.h"

#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>

namespace vondle {

ChosenMembers::ChosenMembers(QStringList paths)
    : m_paths(std::move(paths)) {}

void ChosenMembers::requireListable() const {
    for (const QString& path : m_paths) {
        // A list-file line would split at either character. simplified() keeps the name in the
        // message on one line.
        if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
            throw EngineError::invalidInput(
                QStringLiteral("名字里带换行的内容无法单独解压：%1").arg(path.simplified()));
    }
}

ParsedListing ChosenMembers::select(const ParsedListing& listing) const {
    const QSet<QString> chosen(m_paths.cbegin(), m_paths.cend());
    QSet<QString> found;
    ParsedListing selected = listing;
    selected.entries.clear();
    selected.totalBytes = 0;
    for (const ArchiveEntry& entry : listing.entries) {
        // The entry itself, or any folder above it, may be what was chosen.
        bool taken = false;
        // For "a/b/c.txt" the heads tried are "a/b/c.txt", "a/b" and "a", then lastIndexOf returns
        // -1 and the loop ends. Every head is checked, so choosing both "a" and "a/b" marks both
        // as found.
        for (qsizetype end = entry.path.size(); end > 0;
             end = entry.path.lastIndexOf(QLatin1Char('/'), end - 1)) {
            const QString head = entry.path.left(end);
            if (chosen.contains(head)) {
                found.insert(head);
                taken = true;
            }
        }
        if (!taken)
            continue;
        selected.entries.append(entry);
        // Folders and entries of unknown size add nothing to the total.
        if (!entry.isDirectory && entry.size != ArchiveEntry::unknownSize)
            selected.totalBytes += entry.size;
    }
    for (const QString& path : m_paths) {
        // The check comes after the whole listing is scanned, so a path counts as found if any
        // entry matched it.
        if (!found.contains(path))
            throw EngineError::invalidInput(QStringLiteral("压缩包里没有“%1”").arg(path));
    }
    return selected;
}

QStringList ChosenMembers::outermost() const {
    const QSet<QString> chosen(m_paths.cbegin(), m_paths.cend());
    QSet<QString> taken;
    QStringList outer;
    for (const QString& path : m_paths) {
        bool below = false;
        // The scan starts at the path's own last slash, so a path is never compared with itself;
        // "/x" gives 0 and is never tested against an empty head.
        for (qsizetype end = path.lastIndexOf(QLatin1Char('/')); end > 0 && !below;
             end = path.lastIndexOf(QLatin1Char('/'), end - 1))
            below = chosen.contains(path.left(end));
        if (!below && !taken.contains(path)) {
            taken.insert(path);
            outer << path;
        }
    }
    return outer;
}

void ChosenMembers::writeListFile(const QString& path) const {
    QByteArray text;
    for (const QString& member : m_paths)
        text += '"' + member.toUtf8() + "\"\n";
    const UniqueFd file(
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file.get() < 0)
        throwFileError("open", path);
    if (!FdIo::writeAll(file.get(), reinterpret_cast<const std::uint8_t*>(text.constData()),
                        static_cast<std::size_t>(text.size())))
        throwFileError("write", path);
}

} // namespace vondle
