#include "CliApplication.h"
#include "CliSession.h"
#include "InterruptWatcher.h"
#include "VondleVersion.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    // Before any thread exists, so that only the watcher's thread receives SIGINT, SIGTERM and
    // SIGHUP, and no thread writes before the streams are safe to write to.
    vondle::CliSession::prepareStandardStreams();
    vondle::InterruptWatcher::blockSignals();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vondle-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VONDLE_VERSION));
    return vondle::CliApplication().run(QCoreApplication::arguments());
}
