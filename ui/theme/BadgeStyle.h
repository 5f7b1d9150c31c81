#pragma once

#include "ui/theme/Theme.h"

namespace vondle {

// How a status capsule looks: an icon and a short text in one colour, on a faint fill of that
// colour, rounded at the ends.
struct BadgeStyle {
    QFont font = Theme::font(Theme::TextRole::Caption, Theme::Weight::Medium);
    QColor colour = Theme::color.warning;
    qreal fillOpacity = 0.12;
    int side = 11;
    int height = 32;
    int iconSpacing = 6;
};

} // namespace vondle
