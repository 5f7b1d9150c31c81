/*
 * Desktop hooks: a modal file chooser, revealing a path in the file manager, and raising the
 * window. reveal asks the file manager over the session D-Bus to show the item. If that call
 * yields anything but a normal reply, it falls back to opening the item's containing folder.
 */
#include "SystemDesktopServices.h"

#include "OpenPanelDialog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace vondle {

std::optional<QStringList> SystemDesktopServices::runOpenPanel(const OpenPanel& panel) {
    OpenPanelDialog dialog(panel, m_window);
    // Cancelling yields nullopt, which is distinct from an accepted dialog that returns an empty
    // list.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosenPaths();
}

void SystemDesktopServices::reveal(const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // This blocks for at most 3000 ms. An error reply or a timeout falls through to the fallback.
    // The empty string appended above is ShowItems' startup-id argument.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void SystemDesktopServices::bringToFront() {
    // Without a window there is nothing to raise.
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace vondle
