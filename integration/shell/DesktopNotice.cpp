/*
 * Shows a sentence outside the window: notify makes a blocking Notify call on the session bus and
 * reports whether a reply came; showDialog is the modal fallback.
 */
#include "integration/shell/DesktopNotice.h"

#include "ui/dialogs/AlertLook.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMessageBox>
#include <QVariantMap>

namespace vondle {

namespace {

constexpr int replyTimeoutMs = 2000;

} // namespace

bool DesktopNotice::notify(const QString& sentence) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Notify's arguments in order: app name, replaces-id 0 for a new notification, icon, summary,
    // body, no actions, no hints, and timeout -1 for the server's default.
    call << QStringLiteral("vondle") << quint32(0) << QStringLiteral("vondle")
         << QStringLiteral("vondle") << sentence << QStringList() << QVariantMap() << qint32(-1);
    // Waits at most two seconds, so a hung service delays the caller only that long; an error
    // reply or a timeout counts as not taken.
    const QDBusMessage reply = bus.call(call, QDBus::Block, replyTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void DesktopNotice::showDialog(const QString& sentence) {
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("vondle"));
    box.setText(QStringLiteral("无法完成操作"));
    box.setInformativeText(sentence);
    box.addButton(QStringLiteral("知道了"), QMessageBox::AcceptRole);
    AlertLook::apply(box);
    box.exec();
}

} // namespace vondle
