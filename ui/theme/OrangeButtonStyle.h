#pragma once

#include "ui/theme/ButtonLook.h"

namespace vondle {

// The look of the one primary action of a screen: white on orange, lighter while pressed, and
// faded ink on a pale orange while disabled.
class OrangeButtonStyle {
public:
    OrangeButtonStyle() = delete;
    static ButtonLook look(bool enabled, bool pressed);
};

} // namespace vondle
