/*
 * Builds the main window around the content view, with its menus, error alert, preview sheet and
 * password dialog as children. The window is sized so that the content area gets the theme's
 * default size. Every show emits contentShown, and a close first asks the optional close guard.
 */
#include "ui/window/MainWindow.h"

#include "ui/controls/KeyboardFocus.h"
#include "ui/dialogs/ArchivePreviewSheet.h"
#include "ui/dialogs/ErrorAlert.h"
#include "ui/dialogs/PasswordDialog.h"
#include "ui/theme/Theme.h"
#include "ui/window/ContentView.h"
#include "ui/window/WheelGuard.h"
#include "ui/window/WindowMenus.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QMenuBar>
#include <QUrl>

namespace vondle {

MainWindow::MainWindow(AppModel& model, QWidget* parent)
    : QMainWindow(parent)
    , m_model(model)
    , m_content(new ContentView(model, this))
    , m_errorAlert(nullptr)
    , m_previewSheet(nullptr)
    , m_menus(nullptr) {
    // Both watch the whole application; installed before any widget of the window is polished.
    WheelGuard::install();
    KeyboardFocus::install();
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("vondle"));
    setCentralWidget(m_content);
    // The menus' opener hands a help document's path to the desktop's default application as a
    // local file URL.
    m_menus = new WindowMenus(model, *this, [](const QString& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    });
    resizeContent(Theme::Window::defaultSize);
    m_errorAlert = new ErrorAlert(model, this);
    m_previewSheet = new ArchivePreviewSheet(model, this);
    m_passwordDialog = new PasswordDialog(model, this);
}

// Adds the menu bar's height for the given width, so 900×700 with a 30-pixel bar resizes the
// window to 900×730.
void MainWindow::resizeContent(const QSize& size) {
    // The menu bar sits inside the window, above the content.
    resize(size.width(), size.height() + menuBar()->heightForWidth(size.width()));
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    Q_EMIT contentShown();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A guard answering false ignores the event and the window stays open; with no guard, or a
    // true answer, the base handler closes it.
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace vondle
