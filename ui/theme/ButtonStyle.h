#pragma once

#include "ui/theme/ButtonLook.h"
#include "ui/theme/Theme.h"

namespace vondle {

// How a filled button looks: its label's font, the look of each state, the room around the
// label and its least height. The two kinds of the window are `primary` (the one main action of
// a screen) and `secondary`; a button takes one, adjusted where its place asks for it.
struct ButtonStyle {
    QFont font = Theme::font(Theme::TextRole::Body);
    ButtonLook resting;
    ButtonLook pressed;
    ButtonLook disabled;
    int padding = 0; // left and right of the label
    int minimumHeight = 0;
    int iconSpacing = Theme::Buttons::iconSpacing;
    // An optional hint after the label, such as a shortcut.
    QFont trailingFont = Theme::font(Theme::TextRole::Caption);
    qreal trailingOpacity = 1.0;
    int trailingSpacing = 0;

    // The look of a state: disabled before pressed.
    ButtonLook look(bool enabled, bool down) const;
    // This style with the label in `labelFont`.
    ButtonStyle withFont(const QFont& labelFont) const;

    // White on orange, lighter while pressed, faded ink on a pale orange while disabled.
    static ButtonStyle primary();
    // Ink on cream, on the line colour while pressed, faded as a whole while disabled.
    static ButtonStyle secondary();
};

} // namespace vondle
