#include "VarnholtApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vondle"));
    QApplication::setApplicationDisplayName(QStringLiteral("vondle"));
    QApplication::setDesktopFileName(QStringLiteral("vondle"));
    vondle::VarnholtApp app(application);
    app.launch(QApplication::arguments().mid(1));
    return QApplication::exec();
}
