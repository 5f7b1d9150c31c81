/*
 * Implements the preview state: its setters compare first and announce only a change, and its
 * request methods turn the sheet's actions into signals. Empty requests to unpack, open or drag
 * are dropped, while offerDrag and endDrag always pass on, since an empty offer still means
 * something.
 */
#include "PreviewState.h"

namespace vondle {

PreviewState::PreviewState(QObject* parent)
    : QObject(parent)
    , m_title(QStringLiteral("压缩包内容")) {}

void PreviewState::setShowing(bool showing) {
    if (m_showing == showing)
        return;
    m_showing = showing;
    Q_EMIT showingChanged(m_showing);
}

void PreviewState::show(const QString& title, const QList<ArchiveEntry>& entries) {
    // An identical listing sends no entriesChanged, so the entry model keeps its rows and its
    // filter matches.
    if (m_entries != entries) {
        m_entries = entries;
        Q_EMIT entriesChanged(m_entries);
    }
    if (m_title != title) {
        m_title = title;
        Q_EMIT titleChanged(m_title);
    }
    setShowing(true);
}

void PreviewState::askForPassword(PasswordAsk ask, const QString& archive) {
    // With None the archive name is cleared, so an ended ask never leaves a stale name behind.
    const QString asked = ask == PasswordAsk::None ? QString() : archive;
    if (m_passwordAsk == ask && m_passwordArchive == asked)
        return;
    m_passwordAsk = ask;
    m_passwordArchive = asked;
    Q_EMIT passwordAskChanged(m_passwordAsk);
}

void PreviewState::unpackChosen(const QStringList& members) {
    if (!members.isEmpty())
        Q_EMIT unpackRequested(members);
}

void PreviewState::openMember(const QString& member) {
    if (!member.isEmpty())
        Q_EMIT openRequested(member);
}

void PreviewState::prepareDrag(const QStringList& members) {
    if (!members.isEmpty())
        Q_EMIT dragRequested(members);
}

void PreviewState::offerDrag(const QStringList& files) {
    Q_EMIT dragOffered(files);
}

void PreviewState::endDrag(bool dropped) {
    Q_EMIT dragEnded(dropped);
}

void PreviewState::answerPassword(const std::optional<QString>& password) {
    // An answer with nothing asked, such as a second click, is ignored.
    if (m_passwordAsk == PasswordAsk::None)
        return;
    // The ask ends before the answer goes out, so a listener that asks again at once is not
    // undone.
    askForPassword(PasswordAsk::None);
    Q_EMIT passwordAnswered(password);
}

} // namespace vondle
