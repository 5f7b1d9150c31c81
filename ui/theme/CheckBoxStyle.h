#pragma once

#include "ui/theme/Theme.h"

namespace vondle {

// How a check box looks: a small rounded square, white with a muted border while off, filled
// with the accent and a check in the accent's text colour while on, the text beside it.
struct CheckBoxStyle {
    QFont font = Theme::font(Theme::TextRole::Caption);
    QColor text = Theme::color.text;
    int boxSize = 16;
    qreal boxRadius = 4;
    int textGap = 8;
    QColor offFill = Theme::color.panel;
    QColor offBorder = Theme::withOpacity(Theme::color.muted, 0.6);
    QColor onFill = Theme::color.accent;
    QColor check = Theme::color.onAccent;
    qreal disabledOpacity = Theme::Buttons::softDisabledOpacity;
};

} // namespace vondle
