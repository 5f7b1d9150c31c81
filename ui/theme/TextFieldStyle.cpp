/*
 * Builds the boxed variant from the framed defaults: it overrides fill, radius and padding and
 * clears framed.
 */
#include "ui/theme/TextFieldStyle.h"

namespace vondle {

TextFieldStyle TextFieldStyle::boxedField() {
    TextFieldStyle style;
    style.fill = Theme::color.softFill;
    style.radius = Theme::Settings::nameRadius;
    style.paddingV = 0;
    style.paddingH = Theme::Settings::nameSide;
    style.framed = false;
    return style;
}

} // namespace vondle
