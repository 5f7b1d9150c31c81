#pragma once

class QApplication;

namespace vondle {

// The program always looks light, whatever the desktop's theme: one style, a palette built from
// the window's colours, the interface face as the default font, and one style sheet for what Qt
// draws itself (scroll bars, menus, the pop-up menu's list, tooltips).
class LightAppearance {
public:
    LightAppearance() = delete;
    static void apply(QApplication& application);
};

} // namespace vondle
