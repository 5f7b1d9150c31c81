/*
 * Builds the window's two button kinds from the theme's colours and radii, and picks the look of a
 * state. Each state is a complete ButtonLook, so a painter calls look() once per paint and draws
 * what it returns.
 */
#include "ui/theme/ButtonStyle.h"

namespace vondle {

// Disabled is checked first, so a disabled button that is held down still draws as disabled.
ButtonLook ButtonStyle::look(bool enabled, bool down) const {
    if (!enabled)
        return disabled;
    return down ? pressed : resting;
}

ButtonStyle ButtonStyle::withFont(const QFont& labelFont) const {
    ButtonStyle style = *this;
    style.font = labelFont;
    return style;
}

ButtonStyle ButtonStyle::primary() {
    using namespace Theme::Buttons;
    const QColor accent = Theme::color.accent;
    ButtonStyle style;
    style.resting = {Theme::color.onAccent, accent, 1.0, orangeRadius};
    style.pressed = {Theme::color.onAccent, Theme::withOpacity(accent, orangePressedFill), 1.0,
                     orangeRadius};
    style.disabled = {Theme::withOpacity(Theme::color.text, orangeDisabledText),
                      Theme::withOpacity(accent, orangeDisabledFill), 1.0, orangeRadius};
    return style;
}

ButtonStyle ButtonStyle::secondary() {
    using namespace Theme::Buttons;
    ButtonStyle style;
    style.resting = {Theme::color.text, Theme::color.softFill, 1.0, softRadius};
    style.pressed = {Theme::color.text, Theme::color.separator, 1.0, softRadius};
    // The disabled secondary keeps the resting colours and fades the whole button through the
    // look's opacity.
    style.disabled = {Theme::color.text, Theme::color.softFill, softDisabledOpacity, softRadius};
    style.padding = softSide;
    style.minimumHeight = softMinimumHeight;
    return style;
}

} // namespace vondle
