/*
 * Carries out the desktop services with Qt: a modal open dialog, reveals handed to the owned
 * FileManagerReveal, default-application opening, and raising the window.
 */
#include "ui/window/SystemDesktopServices.h"

#include "ui/dialogs/OpenPanelDialog.h"

#include <QDesktopServices>
#include <QUrl>

namespace vondle {

std::optional<QStringList> SystemDesktopServices::runOpenPanel(const OpenPanel& panel) {
    OpenPanelDialog dialog(panel, m_window);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosenPaths();
}

void SystemDesktopServices::reveal(const QString& path) {
    m_reveal.reveal(path);
}

bool SystemDesktopServices::open(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SystemDesktopServices::bringToFront() {
    // The QPointer reads null before setWindow and after the window is destroyed, so then nothing
    // happens.
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace vondle
