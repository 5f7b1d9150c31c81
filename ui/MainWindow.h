#pragma once

#include <QMainWindow>

namespace vondle {

class AppModel;
class ArchivePreviewSheet;
class ContentView;
class ErrorAlert;

// The one main window: the content view under the desktop's own title bar, the error alert and
// the archive preview sheet.
class MainWindow final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);

    ContentView* content() const { return m_content; }
    ErrorAlert* errorAlert() const { return m_errorAlert; }
    ArchivePreviewSheet* previewSheet() const { return m_previewSheet; }

Q_SIGNALS:
    // The window's content was shown (first show, or shown again after being hidden).
    void contentShown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppModel& m_model;
    ContentView* m_content;
    ErrorAlert* m_errorAlert;
    ArchivePreviewSheet* m_previewSheet;
};

} // namespace vondle
