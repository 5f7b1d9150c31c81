#pragma once

#include "ui/theme/ButtonLook.h"

namespace vondle {

// The look of secondary actions: ink on cream, the line colour while pressed, and the whole
// button faded while disabled.
class SoftButtonStyle {
public:
    SoftButtonStyle() = delete;
    static ButtonLook look(bool enabled, bool pressed);
};

} // namespace vondle
