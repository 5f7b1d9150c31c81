#pragma once

#include "records/ArchiveEntry.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace vondle {

// The listing of the archive last previewed and whether the preview sheet shows it; and, while an
// archive with encrypted names waits for one, the request for its password. Each field announces
// a change only, right after it and with the new value. The requests the sheet makes (unpack,
// open, drag) are signals for whoever carries them out. Closing the sheet keeps the listing.
// Lives on the user-interface thread.
class PreviewState final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewState)

    Q_PROPERTY(QList<vondle::ArchiveEntry> entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(bool showing READ isShowing WRITE setShowing NOTIFY showingChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)

public:
    // Why the preview waits for a password: none was given, or the one given was refused.
    enum class PasswordAsk { None, Missing, Wrong };
    Q_ENUM(PasswordAsk)

    explicit PreviewState(QObject* parent = nullptr);

    const QList<ArchiveEntry>& entries() const { return m_entries; }
    bool isShowing() const { return m_showing; }
    const QString& title() const { return m_title; }
    PasswordAsk passwordAsk() const { return m_passwordAsk; }
    // The archive whose password is asked for, while one is.
    const QString& passwordArchive() const { return m_passwordArchive; }

    // The sheet's own "完成", Escape and close button end the showing here.
    void setShowing(bool showing);
    // Takes a listing just read and shows it: the entries and the title are in place before the
    // sheet hears that it shows.
    void show(const QString& title, const QList<ArchiveEntry>& entries);
    // Asks for the password of `archive` (a name to show), or ends the asking with None.
    void askForPassword(PasswordAsk ask, const QString& archive = {});
    // The user's answer while a password is asked for: the password, or none when declined.
    // The asking ends; whoever listens reads the archive again or gives up.
    void answerPassword(const std::optional<QString>& password);
    // The user chose members of the listing (paths as listed; a folder stands for everything
    // below it) to unpack; whoever listens unpacks them.
    void unpackChosen(const QStringList& members);
    // The user asked to open one member (a file's path as listed) with its application.
    void openMember(const QString& member);
    // The user started dragging chosen members out of the sheet (paths as listed); whoever
    // listens unpacks them on their own and offers the files to carry.
    void prepareDrag(const QStringList& members);
    // The files to carry in the drag asked for; none when they could not be made (the reason is
    // the error) or the drag was given up meanwhile.
    void offerDrag(const QStringList& files);
    // The drag is over: its files were dropped somewhere, or the drag was cancelled or given up
    // before its files were ready.
    void endDrag(bool dropped);

Q_SIGNALS:
    void entriesChanged(const QList<vondle::ArchiveEntry>& entries);
    void showingChanged(bool showing);
    void titleChanged(const QString& title);
    void passwordAskChanged(vondle::PreviewState::PasswordAsk ask);
    void passwordAnswered(const std::optional<QString>& password);
    void unpackRequested(const QStringList& members);
    void openRequested(const QString& member);
    void dragRequested(const QStringList& members);
    void dragOffered(const QStringList& files);
    void dragEnded(bool dropped);

private:
    QList<ArchiveEntry> m_entries;
    bool m_showing = false;
    QString m_title;
    PasswordAsk m_passwordAsk = PasswordAsk::None;
    QString m_passwordArchive;
};

} // namespace vondle
