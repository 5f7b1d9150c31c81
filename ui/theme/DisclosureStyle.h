#pragma once

#include "ui/theme/Theme.h"

namespace vondle {

// How a disclosure group's title looks: a muted chevron, then the title.
struct DisclosureStyle {
    QFont titleFont = Theme::font(Theme::TextRole::BodyLarge, Theme::Weight::Medium);
    QColor title = Theme::color.text;
    QColor chevron = Theme::color.muted;
    int chevronTextSize =
        Theme::pixelSize(Theme::TextRole::Caption); // the chevron at this text's size
    int chevronSpacing = 6;
    int padding = 8; // added to the title's line height
};

} // namespace vondle
