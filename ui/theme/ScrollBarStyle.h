#pragma once

#include "ui/theme/Theme.h"

namespace vondle {

// Slim scroll bars that keep out of the way: a rounded muted handle on no track.
struct ScrollBarStyle {
    int width = 10;
    int margin = 2;
    qreal handleRadius = 3;
    int handleMinimumLength = 28;
    QColor handle = Theme::withOpacity(Theme::color.muted, 0.43);
    QColor hoveredHandle = Theme::withOpacity(Theme::color.muted, 0.67);
};

} // namespace vondle
