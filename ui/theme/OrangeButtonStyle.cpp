/*
 * Returns the primary action's look for a state, built from the same theme constants as
 * ButtonStyle::primary(), so both give equal looks.
 */
#include "ui/theme/OrangeButtonStyle.h"

#include "ui/theme/Theme.h"

namespace vondle {

ButtonLook OrangeButtonStyle::look(bool enabled, bool pressed) {
    using namespace Theme::Buttons;
    const QColor orange = Theme::color.accent;
    // Disabled is checked before pressed, as in ButtonStyle::look.
    if (!enabled)
        return {Theme::withOpacity(Theme::color.text, orangeDisabledText),
                Theme::withOpacity(orange, orangeDisabledFill), 1.0, orangeRadius};
    if (pressed)
        return {Theme::color.onAccent, Theme::withOpacity(orange, orangePressedFill), 1.0,
                orangeRadius};
    return {Theme::color.onAccent, orange, 1.0, orangeRadius};
}

} // namespace vondle
