#pragma once

#include "ui/theme/Theme.h"

#include <optional>

namespace vondle {

// How a card looks: a rounded panel in one fill, raised by a soft shadow or lying flat.
struct CardStyle {
    QColor fill = Theme::color.surface;
    qreal radius = Theme::Card::radius;
    std::optional<Theme::Shadow> shadow;

    // A white card over the work area, casting the cards' shadow.
    static CardStyle raised(qreal radius = Theme::Card::radius);
    // A panel flat on what lies behind it.
    static CardStyle flat(const QColor& fill, qreal radius);
};

} // namespace vondle
