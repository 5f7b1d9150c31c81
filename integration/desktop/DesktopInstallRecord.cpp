/*
 * Keeps a JSON map from target path to the hex SHA-256 of what was written there, read once at
 * construction; remember and forget change only the map in memory, and serialized hands back the
 * text for the caller to save.
 */
#include "integration/desktop/DesktopInstallRecord.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>

namespace vondle {

DesktopInstallRecord::DesktopInstallRecord(const QString& path)
    : m_path(path) {
    QFile file(path);
    // A file that is not a JSON object leaves the map empty, just as a missing one does.
    if (file.open(QIODevice::ReadOnly))
        m_hashes = QJsonDocument::fromJson(file.readAll()).object();
}

bool DesktopInstallRecord::wroteExactly(const QString& target, const QByteArray& contents) const {
    const QString hash = m_hashes.value(target).toString();
    return !hash.isEmpty() && hash.toLatin1() == sha256(contents);
}

void DesktopInstallRecord::remember(const QString& target, const QByteArray& contents) {
    m_hashes.insert(target, QString::fromLatin1(sha256(contents)));
}

void DesktopInstallRecord::forget(const QString& target) {
    m_hashes.remove(target);
}

QByteArray DesktopInstallRecord::serialized() const {
    return QJsonDocument(m_hashes).toJson(QJsonDocument::Indented);
}

QByteArray DesktopInstallRecord::sha256(const QByteArray& contents) {
    return QCryptographicHash::hash(contents, QCryptographicHash::Sha256).toHex();
}

} // namespace vondle
