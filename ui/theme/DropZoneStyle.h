#pragma once

#include "ui/theme/Theme.h"

namespace vondle {

// How the drop zone's frame looks: a rounded soft fill inside a dashed accent border that
// darkens, thickens and tints the fill while a drag hovers over it.
struct DropZoneStyle {
    qreal radius = 22;
    QColor fill = Theme::color.softFill;
    QColor targetedFill = Theme::withOpacity(Theme::color.accent, 0.11);
    QColor border = Theme::withOpacity(Theme::color.accent, 0.28);
    QColor targetedBorder = Theme::color.accent;
    qreal lineWidth = 1;
    qreal targetedLineWidth = 2;
    qreal dash = 7; // the dash and the gap, in pixels
    qreal gap = 6;
    int padding = 16;
};

} // namespace vondle
