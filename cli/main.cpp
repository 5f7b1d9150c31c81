#include "CliApplication.h"
#include "InterruptWatcher.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    // Before any thread exists, so that only the watcher's thread receives SIGINT and SIGTERM.
    vondle::InterruptWatcher::blockSignals();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vondle-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VONDLE_VERSION));
    return vondle::CliApplication().run(QCoreApplication::arguments());
}
