#pragma once

class QApplication;

namespace vondle {

// The program always looks light, whatever the desktop's theme: one style, a palette built from
// the window's colours, and the interface face as the default font.
class LightAppearance {
public:
    LightAppearance() = delete;
    static void apply(QApplication& application);
};

} // namespace vondle
