#pragma once

#include "ui/theme/Theme.h"

namespace vondle {

// How a sidebar mode button looks: icon and title on a translucent white fill with a white
// border, the chosen mode on the full surface with an accent border and its title in the main
// text colour and a heavier weight.
struct ModeButtonStyle {
    QFont font = Theme::font(Theme::TextRole::Heading);
    QFont selectedFont = Theme::font(Theme::TextRole::Heading, Theme::Weight::Semibold);
    QColor text = Theme::color.muted;
    QColor selectedText = Theme::color.text;
    QColor fill = Theme::withOpacity(Theme::color.surface, Theme::ModeButton::unselectedFill);
    QColor selectedFill = Theme::color.surface;
    QColor border = Theme::withOpacity(Theme::color.panel, Theme::ModeButton::borderOpacity);
    QColor selectedBorder =
        Theme::withOpacity(Theme::color.accent, Theme::ModeButton::borderOpacity);
    qreal radius = Theme::ModeButton::radius;
    int minimumHeight = Theme::ModeButton::minimumHeight;
    int side = Theme::ModeButton::side;
    int iconSpacing = Theme::ModeButton::iconSpacing;
    qreal disabledOpacity = Theme::ModeButton::disabledOpacity;
};

} // namespace vondle
