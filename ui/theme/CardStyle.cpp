/*
 * Makes card styles: raised ones take the surface fill and the theme's card shadow, and flat ones
 * carry no shadow.
 */
#include "ui/theme/CardStyle.h"

namespace vondle {

CardStyle CardStyle::raised(qreal radius) {
    return {Theme::color.surface, radius, Theme::Card::shadow()};
}

CardStyle CardStyle::flat(const QColor& fill, qreal radius) {
    return {fill, radius, std::nullopt};
}

} // namespace vondle
