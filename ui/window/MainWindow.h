#pragma once

#include <QMainWindow>

#include <functional>

namespace vondle {

class AppModel;
class ArchivePreviewSheet;
class PasswordDialog;
class ContentView;
class ErrorAlert;
class WindowMenus;

// The one main window: the content view under the desktop's own title bar and menus, the error
// alert and the archive preview sheet.
class MainWindow final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);

    ContentView* content() const { return m_content; }
    ErrorAlert* errorAlert() const { return m_errorAlert; }
    ArchivePreviewSheet* previewSheet() const { return m_previewSheet; }
    PasswordDialog* passwordDialog() const { return m_passwordDialog; }
    WindowMenus* menus() const { return m_menus; }

    // Resizes the window so that its content, below the menu bar, gets `size`.
    void resizeContent(const QSize& size);

    // Asked before the window closes; answering false keeps it open. Without one it closes.
    void setCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }

Q_SIGNALS:
    // The window's content was shown (first show, or shown again after being hidden).
    void contentShown();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    AppModel& m_model;
    ContentView* m_content;
    ErrorAlert* m_errorAlert;
    ArchivePreviewSheet* m_previewSheet;
    PasswordDialog* m_passwordDialog = nullptr;
    WindowMenus* m_menus;
    std::function<bool()> m_closeGuard;
};

} // namespace vondle
