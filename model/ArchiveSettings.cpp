/*
 * Holds the compress settings, each stored and announced only when it changes, through assign.
 * Choosing a format that cannot take a password or volumes clears them first. The archive name
 * starts at a default that suggestArchiveName replaces only while it still holds. options() builds
 * what a job receives.
 */
#include "ArchiveSettings.h"

#include "engine/files/OutputNaming.h"

#include <QDir>

namespace vondle {

namespace {

// The name counts as the user's own once it differs from this.
const QString defaultArchiveName = QStringLiteral("归档");

} // namespace

ArchiveSettings::ArchiveSettings(QObject* parent)
    : QObject(parent)
    , m_archiveName(defaultArchiveName) {}

void ArchiveSettings::setFormat(ArchiveFormat value) {
    if (m_format == value)
        return;
    // Stored before the clearing setters run, so their announcements already see the new format.
    m_format = value;
    if (!supportsPassword(value))
        setPassword(QString());
    if (!supportsVolumes(value))
        setVolumeMB(0);
    Q_EMIT formatChanged(m_format);
}

void ArchiveSettings::setCompressionLevel(qint64 value) {
    assign(m_compressionLevel, value, &ArchiveSettings::compressionLevelChanged);
}

void ArchiveSettings::setPassword(const QString& value) {
    assign(m_password, value, &ArchiveSettings::passwordChanged);
}

void ArchiveSettings::setVolumeMB(qint64 value) {
    assign(m_volumeMB, value, &ArchiveSettings::volumeMBChanged);
}

void ArchiveSettings::setVolumesEnabled(bool on) {
    // Volumes of 250 MB stay 250 when enabled again; from 0, enabling gives 100.
    if (!on)
        setVolumeMB(0);
    else if (m_volumeMB == 0)
        setVolumeMB(defaultVolumeMB);
}

void ArchiveSettings::setExcludeMacMetadata(bool value) {
    assign(m_excludeMacMetadata, value, &ArchiveSettings::excludeMacMetadataChanged);
}

void ArchiveSettings::setOutputDirectory(const std::optional<QString>& value) {
    assign(m_outputDirectory, value, &ArchiveSettings::outputDirectoryChanged);
}

void ArchiveSettings::setArchiveName(const QString& value) {
    assign(m_archiveName, value, &ArchiveSettings::archiveNameChanged);
}

void ArchiveSettings::resetArchiveName() {
    setArchiveName(defaultArchiveName);
}

void ArchiveSettings::suggestArchiveName(const QString& firstInput) {
    // Clearing the files resets the name, so the next first input gets a suggestion again.
    if (m_archiveName == defaultArchiveName)
        setArchiveName(OutputNaming::suggestedArchiveName(firstInput));
}

QString ArchiveSettings::outputLocationText() const {
    if (!m_outputDirectory)
        return QStringLiteral("与原文件相同的位置");
    QString text = *m_outputDirectory;
    // Every occurrence of the home path is replaced: with home /home/me, /home/me/Desktop reads
    // ~/Desktop.
    return text.replace(QDir::homePath(), QStringLiteral("~"));
}

ArchiveOptions ArchiveSettings::options() const {
    // A password or volume size stored for another format stays in the settings but is withheld
    // from the job.
    return ArchiveOptions(m_format, m_compressionLevel,
                          supportsPassword(m_format) ? m_password : QString(),
                          supportsVolumes(m_format) ? m_volumeMB : 0, m_excludeMacMetadata);
}

} // namespace vondle
