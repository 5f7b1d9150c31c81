#pragma once

#include "records/ArchiveEntry.h"

#include <QList>
#include <QObject>
#include <QString>

namespace vondle {

// The listing of the archive last previewed and whether the preview sheet shows it. Each field
// announces a change only, right after it and with the new value. Closing the sheet keeps the
// listing. Lives on the user-interface thread.
class PreviewState final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewState)

    Q_PROPERTY(QList<vondle::ArchiveEntry> entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(bool showing READ isShowing WRITE setShowing NOTIFY showingChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)

public:
    explicit PreviewState(QObject* parent = nullptr);

    const QList<ArchiveEntry>& entries() const { return m_entries; }
    bool isShowing() const { return m_showing; }
    const QString& title() const { return m_title; }

    // The sheet's own "完成", Escape and close button end the showing here.
    void setShowing(bool showing);
    // Takes a listing just read and shows it: the entries and the title are in place before the
    // sheet hears that it shows.
    void show(const QString& title, const QList<ArchiveEntry>& entries);

Q_SIGNALS:
    void entriesChanged(const QList<vondle::ArchiveEntry>& entries);
    void showingChanged(bool showing);
    void titleChanged(const QString& title);

private:
    QList<ArchiveEntry> m_entries;
    bool m_showing = false;
    QString m_title;
};

} // namespace vondle
