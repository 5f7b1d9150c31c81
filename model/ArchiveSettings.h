#pragma once

#include "records/ArchiveFormat.h"
#include "records/ArchiveOptions.h"

#include <QObject>
#include <QString>

#include <optional>

namespace vondle {

// How the next archive is made and where it goes: what the compress settings show and views
// edit directly, never validated on assignment. Each field announces a change only, right after
// it and with the new value; assigning the value a field already holds announces nothing. A
// format that cannot take a password or volumes clears them, announced after the format is in
// place, before the format's own announcement. Lives on the user-interface thread.
class ArchiveSettings final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArchiveSettings)

    Q_PROPERTY(vondle::ArchiveFormat format READ format WRITE setFormat NOTIFY formatChanged)
    Q_PROPERTY(qint64 compressionLevel READ compressionLevel WRITE setCompressionLevel NOTIFY
                   compressionLevelChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(qint64 volumeMB READ volumeMB WRITE setVolumeMB NOTIFY volumeMBChanged)
    Q_PROPERTY(bool excludeMacMetadata READ excludeMacMetadata WRITE setExcludeMacMetadata NOTIFY
                   excludeMacMetadataChanged)
    Q_PROPERTY(std::optional<QString> outputDirectory READ outputDirectory WRITE setOutputDirectory
                   NOTIFY outputDirectoryChanged)
    Q_PROPERTY(QString archiveName READ archiveName WRITE setArchiveName NOTIFY archiveNameChanged)

public:
    static constexpr qint64 defaultVolumeMB = 100;

    explicit ArchiveSettings(QObject* parent = nullptr);

    ArchiveFormat format() const { return m_format; }
    qint64 compressionLevel() const { return m_compressionLevel; }
    const QString& password() const { return m_password; }
    qint64 volumeMB() const { return m_volumeMB; }
    bool excludeMacMetadata() const { return m_excludeMacMetadata; }
    const std::optional<QString>& outputDirectory() const { return m_outputDirectory; }
    const QString& archiveName() const { return m_archiveName; }

    void setFormat(ArchiveFormat value);
    void setCompressionLevel(qint64 value);
    void setPassword(const QString& value);
    void setVolumeMB(qint64 value);
    // Splitting off sets no volume size; on keeps a size already set, else takes the default.
    void setVolumesEnabled(bool on);
    void setExcludeMacMetadata(bool value);
    void setOutputDirectory(const std::optional<QString>& value);
    void setArchiveName(const QString& value);

    // Back to "归档", the name of an empty selection.
    void resetArchiveName();
    // Names the archive after `firstInput`, unless a name of the user's own is already set.
    void suggestArchiveName(const QString& firstInput);

    // Changes with outputDirectoryChanged.
    QString outputLocationText() const;
    // What a job takes: a password or volume size the format cannot use is left out.
    ArchiveOptions options() const;

Q_SIGNALS:
    void formatChanged(vondle::ArchiveFormat format);
    void compressionLevelChanged(qint64 level);
    void passwordChanged(const QString& password);
    void volumeMBChanged(qint64 volumeMB);
    void excludeMacMetadataChanged(bool exclude);
    void outputDirectoryChanged(const std::optional<QString>& directory);
    void archiveNameChanged(const QString& name);

private:
    // Stores `value` and announces it through `changed` when that changed the field.
    template <typename T, typename Value>
    void assign(T& field, const T& value, void (ArchiveSettings::*changed)(Value)) {
        if (field == value)
            return;
        field = value;
        Q_EMIT(this->*changed)(field);
    }

    ArchiveFormat m_format = ArchiveFormat::Zip;
    qint64 m_compressionLevel = 5;
    QString m_password;
    qint64 m_volumeMB = 0;
    bool m_excludeMacMetadata = true;
    std::optional<QString> m_outputDirectory;
    QString m_archiveName;
};

} // namespace vondle
