#pragma once

#include <QLocale>

class QCoreApplication;

namespace vondle {

// The interface speaks Chinese throughout, Qt's own dialogs, context menus and message boxes
// included: Qt's zh_CN translations are installed on the application and zh_CN becomes the
// default locale. Call it before the first window is built; a second call changes nothing.
class InterfaceLanguage {
public:
    InterfaceLanguage() = delete;

    // False when Qt's translations are not installed; Qt's stock texts then stay English.
    static bool install(QCoreApplication& application);
    static QLocale locale();
};

} // namespace vondle
