#include "ui/theme/OrangeButtonStyle.h"

#include "ui/theme/Theme.h"

namespace vondle {

ButtonLook OrangeButtonStyle::look(bool enabled, bool pressed) {
    using namespace Theme::Buttons;
    const QColor orange = VarnholtColor::orange();
    if (!enabled)
        return {VarnholtColor::withOpacity(VarnholtColor::ink(), orangeDisabledText),
                VarnholtColor::withOpacity(orange, orangeDisabledFill), 1.0, orangeRadius};
    if (pressed)
        return {Qt::white, VarnholtColor::withOpacity(orange, orangePressedFill), 1.0,
                orangeRadius};
    return {Qt::white, orange, 1.0, orangeRadius};
}

} // namespace vondle
