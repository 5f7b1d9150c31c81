#pragma once

#include "model/DesktopServices.h"
#include "ui/window/FileManagerReveal.h"

#include <QPointer>
#include <QWidget>

namespace vondle {

// The desktop as the window sees it: Qt's file dialogs, the file manager over D-Bus (or the
// folder opened plainly where no file manager answers), and raising the main window.
class SystemDesktopServices final : public DesktopServices {
public:
    void setWindow(QWidget* window) { m_window = window; }

    std::optional<QStringList> runOpenPanel(const OpenPanel& panel) override;
    // Returns at once; the file manager, or the folder, shows up when it is ready.
    void reveal(const QString& path) override;
    bool open(const QString& path) override;
    void bringToFront() override;

private:
    QPointer<QWidget> m_window;
    FileManagerReveal m_reveal;
};

} // namespace vondle
