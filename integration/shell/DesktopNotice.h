#pragma once

#include <QString>

namespace vondle {

// Shows a sentence to the user outside the window: as a desktop notification when a
// notification service answers on the session bus, else as a small dialog.
class DesktopNotice {
public:
    DesktopNotice() = delete;

    // True when the notification service took it.
    static bool notify(const QString& sentence);
    // The dialog, for when no notification service answered. Needs a QApplication.
    static void showDialog(const QString& sentence);
};

} // namespace vondle
