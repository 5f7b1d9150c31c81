/*
 * Builds the process's one model and main window in a fixed order: the light appearance first,
 * then the model over the shared desktop services, then the window over the model, which is then
 * handed back to those services. The destructor drops the window before the model.
 */
#include "VarnholtApp.h"

#include "StartupProbe.h"
#include "model/AppModel.h"
#include "ui/LightAppearance.h"
#include "ui/MainWindow.h"
#include "ui/SystemDesktopServices.h"

#include <QApplication>
#include <QFileInfo>

namespace vondle {

VarnholtApp::VarnholtApp(QApplication& application)
    : QObject(&application)
    , m_desktop(std::make_shared<SystemDesktopServices>()) {
    LightAppearance::apply(application);
    StartupProbe::mark("appearance");
    m_model = std::make_unique<AppModel>(std::nullopt, std::nullopt, m_desktop);
    StartupProbe::mark("model");
    m_window = std::make_unique<MainWindow>(*m_model);
    m_desktop->setWindow(m_window.get());
    // Whatever ends the event loop, a running job is cancelled and cleaned up first.
    connect(&application, &QCoreApplication::aboutToQuit, this, [this] { m_model->shutdown(); });
}

VarnholtApp::~VarnholtApp() {
    m_window.reset();
    m_model.reset();
}

void VarnholtApp::launch(const QStringList& items) {
    m_window->show();
    // Each item is made absolute before it is added, so a relative command-line path resolves
    // against the current working directory.
    for (const QString& item : items)
        m_model->addFiles({QFileInfo(item).absoluteFilePath()}, true);
}

} // namespace vondle
