#include "CliApplication.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vondle-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VONDLE_VERSION));
    return vondle::CliApplication().run(QCoreApplication::arguments());
}
