#include "MainWindow.h"

#include "ArchivePreviewSheet.h"
#include "ContentView.h"
#include "ErrorAlert.h"
#include "Theme.h"

namespace vondle {

MainWindow::MainWindow(AppModel& model, QWidget* parent)
    : QMainWindow(parent)
    , m_model(model)
    , m_content(new ContentView(model, this))
    , m_errorAlert(nullptr)
    , m_previewSheet(nullptr) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("vondle"));
    setCentralWidget(m_content);
    resize(Theme::Window::defaultSize);
    m_errorAlert = new ErrorAlert(model, this);
    m_previewSheet = new ArchivePreviewSheet(model, this);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    Q_EMIT contentShown();
}

} // namespace vondle
