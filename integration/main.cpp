/*
 * Starts the program, marking startup milestones in order around creating the QApplication and
 * building the application object; the command-line arguments, minus the program name, then go to
 * launch and the event loop runs.
 */
#include "StartupProbe.h"
#include "VarnholtApp.h"
#include "ui/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    vondle::StartupProbe::mark("main");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vondle"));
    QApplication::setApplicationDisplayName(QStringLiteral("vondle"));
    QApplication::setDesktopFileName(QStringLiteral("vondle"));
    vondle::StartupProbe::mark("application");
    vondle::VarnholtApp app(application);
    vondle::StartupProbe::mark("window-built");
    vondle::StartupProbe probe;
    // Watching starts before the event loop runs, so the first paint of the window is caught.
    probe.watchFirstFrame(&app.window());
    app.launch(QApplication::arguments().mid(1));
    return QApplication::exec();
}
