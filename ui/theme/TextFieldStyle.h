#pragma once

#include "ui/theme/Theme.h"

namespace vondle {

// How a one-line text field looks. A framed field is white with a thin border that turns to the
// accent while it has the focus; a boxed field is a transparent edit on a rounded box that the
// field's owner paints in `fill`.
struct TextFieldStyle {
    QFont font = Theme::font(Theme::TextRole::Body);
    QColor text = Theme::color.text;
    QColor hint = Theme::color.muted; // text that follows the typed text
    QColor fill = Theme::color.panel;
    QColor border = Theme::color.separator.darker(108);
    QColor focusBorder = Theme::withOpacity(Theme::color.accent, 0.7);
    qreal radius = 8;
    int paddingV = 6;
    int paddingH = 8;
    bool framed = true;

    // The password field: framed, on white.
    static TextFieldStyle framedField() { return {}; }
    // The archive name field: no frame, on a cream box.
    static TextFieldStyle boxedField();
};

} // namespace vondle
