#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace vondle {

// What the desktop integration wrote, by target path: the SHA-256 of the contents, kept in one
// JSON file. It tells vondle's own copies of the icons, which carry no marker, from a user's:
// a file is vondle's while its contents are still what vondle wrote there.
class DesktopInstallRecord final {
public:
    // Reads the record at `path`; a missing or unreadable record is an empty one.
    explicit DesktopInstallRecord(const QString& path);

    QString path() const { return m_path; }
    bool wroteExactly(const QString& target, const QByteArray& contents) const;
    void remember(const QString& target, const QByteArray& contents);
    void forget(const QString& target);
    QByteArray serialized() const;

    static QByteArray sha256(const QByteArray& contents);

private:
    QString m_path;
    QJsonObject m_hashes;
};

} // namespace vondle
