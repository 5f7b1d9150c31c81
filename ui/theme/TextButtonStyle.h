#pragma once

#include "ui/theme/Theme.h"

namespace vondle {

// How a button that is only its text looks: the text's font and colour, the room around it to
// aim at, and how much it dims while pressed and fades while disabled.
struct TextButtonStyle {
    QFont font = Theme::font(Theme::TextRole::Caption, Theme::Weight::Medium);
    QColor colour = Theme::color.muted;
    int padding = 2;
    qreal pressedOpacity = 0.6;
    qreal disabledOpacity = Theme::Buttons::softDisabledOpacity;
};

} // namespace vondle
