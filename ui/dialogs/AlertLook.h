#pragma once

#include "ui/theme/AlertStyle.h"

#include <QString>

class QMessageBox;

namespace vondle {

// Gives an alert the window's look: the warning icon of the icon set, the bold title and the
// message in the interface face, paper behind, buttons in the soft style, and the message's
// lines of even length. Call it once the title and message are set; change the message of an
// alert on screen with setMessage.
class AlertLook {
public:
    AlertLook() = delete;
    static void apply(QMessageBox& box, const AlertStyle& style = AlertStyle());
    static void setMessage(QMessageBox& box, const QString& message);
};

} // namespace vondle
