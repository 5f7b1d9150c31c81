#pragma once

class QMessageBox;

namespace vondle {

// Gives an alert the window's look: the warning icon of the icon set, the bold title and the
// message in the interface face, paper behind, buttons in the soft style. Call it once the
// title and message are set.
class AlertLook {
public:
    AlertLook() = delete;
    static void apply(QMessageBox& box);
};

} // namespace vondle
