#pragma once

#include "ui/theme/Theme.h"

namespace vondle {

// How an alert looks: the window's paper behind, the title and message in the interface face,
// its buttons in the secondary button's colours and the default button in the accent.
struct AlertStyle {
    QColor background = Theme::color.background;
    QFont titleFont = Theme::font(Theme::TextRole::Lead, Theme::Weight::Bold);
    QFont messageFont = Theme::font(Theme::TextRole::Body);
    QColor buttonFill = Theme::color.softFill;
    QColor buttonText = Theme::color.text;
    QColor buttonPressed = Theme::color.separator;
    QColor defaultFill = Theme::color.accent;
    QColor defaultText = Theme::color.onAccent;
    qreal buttonRadius = 12;
    int buttonPaddingV = 7;
    int buttonPaddingH = 22;
    int iconSize = 40;
    QColor iconTint = Theme::color.warning;
};

} // namespace vondle
