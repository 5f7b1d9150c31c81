/*
 * Remembers one listing together with what it was read under: the archive's path, a stat stamp of
 * the file, a SHA-256 digest of the password and the name-encoding choice. recall hands the
 * listing back only while all four still match. keep replaces the remembered listing under m_lock,
 * and recall stats the archive before taking the lock.
 */
#include "engine/unpack/ListingMemo.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>

namespace vondle {

namespace {

// Folds seconds and nanoseconds into one count, so stamps compare exactly: 1 s and 500000000 ns
// give 1500000000.
qint64 nanoseconds(const timespec& time) {
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

std::optional<ListingMemo::Stamp> ListingMemo::stampOf(const QString& archive) {
    struct stat info {};
    if (::stat(QFile::encodeName(archive).constData(), &info) != 0)
        return std::nullopt;
    // Device, inode, size, modification time and status-change time are all compared by recall.
    return Stamp{info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim),
                 nanoseconds(info.st_ctim)};
}

QByteArray ListingMemo::digest(const QString& password) {
    return QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256);
}

void ListingMemo::keep(const QString& archive, const std::optional<Stamp>& stamp,
                       const QString& password, NameEncoding::Choice encoding,
                       const ParsedListing& listing) {
    const std::scoped_lock locked(m_lock);
    // The old listing is dropped first, so when the archive could not be stat'ed there is nothing
    // to recall rather than a stale listing.
    m_listing.reset();
    if (!stamp)
        return;
    m_archive = archive;
    m_stamp = *stamp;
    // Only the digest is kept, never the password's text.
    m_password = digest(password);
    m_encoding = encoding;
    m_listing = listing;
}

std::optional<ParsedListing> ListingMemo::recall(const QString& archive, const QString& password,
                                                 NameEncoding::Choice encoding) const {
    const std::optional<Stamp> now = stampOf(archive);
    const std::scoped_lock locked(m_lock);
    if (!m_listing || !now || archive != m_archive || *now != m_stamp || encoding != m_encoding ||
        digest(password) != m_password)
        return std::nullopt;
    return m_listing;
}

} // namespace vondle
