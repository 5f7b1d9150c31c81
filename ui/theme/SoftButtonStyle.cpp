/*
 * Maps a secondary button's enabled and pressed states to its look: the fill swaps while pressed,
 * and opacity drops while disabled.
 */
#include "ui/theme/SoftButtonStyle.h"

#include "ui/theme/Theme.h"

namespace vondle {

ButtonLook SoftButtonStyle::look(bool enabled, bool pressed) {
    using namespace Theme::Buttons;
    const QColor fill = pressed ? Theme::color.separator : Theme::color.softFill;
    return {Theme::color.text, fill, enabled ? 1.0 : softDisabledOpacity, softRadius};
}

} // namespace vondle
