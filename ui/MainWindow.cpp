/*
 * Builds the one main window around the content view, then attaches the menus, the error alert and
 * the archive preview sheet, all bound to the same AppModel. The menus receive a callback that
 * opens a local path with the desktop's default handler. Every show is re-announced as
 * contentShown. An optional close guard can veto closing.
 */
#include "MainWindow.h"

#include "ArchivePreviewSheet.h"
#include "ContentView.h"
#include "ErrorAlert.h"
#include "Theme.h"
#include "WindowMenus.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QUrl>

namespace vondle {

MainWindow::MainWindow(AppModel& model, QWidget* parent)
    : QMainWindow(parent)
    , m_model(model)
    , m_content(new ContentView(model, this))
    , m_errorAlert(nullptr)
    , m_previewSheet(nullptr)
    , m_menus(nullptr) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("vondle"));
    setCentralWidget(m_content);
    m_menus = new WindowMenus(model, *this, [](const QString& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    });
    resize(Theme::Window::defaultSize);
    // The alert's constructor refreshes at once, so an error already in the model shows as soon as
    // the window is available.
    m_errorAlert = new ErrorAlert(model, this);
    m_previewSheet = new ArchivePreviewSheet(model, this);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    Q_EMIT contentShown();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // With no guard set, the window closes normally. A guard that returns false ignores the event
    // and keeps the window open.
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace vondle
