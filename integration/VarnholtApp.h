#pragma once

#include <QObject>

#include <memory>

class QApplication;

namespace vondle {

class AppModel;
class MainWindow;
class SystemDesktopServices;

// The application: one model for the life of the process and its main window.
class VarnholtApp final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VarnholtApp)

public:
    explicit VarnholtApp(QApplication& application);
    ~VarnholtApp() override;

    AppModel& model() const { return *m_model; }
    MainWindow& window() const { return *m_window; }

    // Shows the window and adds each item given on the command line, one call per item.
    void launch(const QStringList& items);

private:
    std::shared_ptr<SystemDesktopServices> m_desktop;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace vondle
