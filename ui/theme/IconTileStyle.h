#pragma once

#include "ui/theme/Theme.h"

namespace vondle {

// How an icon on a square looks: the icon centred in its tint, on a rounded fill (none when
// transparent).
struct IconTileStyle {
    int side = 0;     // the square's side
    int iconSize = 0; // the icon's side
    QColor tint = Theme::color.accent;
    QColor fill = Qt::transparent;
    qreal radius = 0;

    // The icon alone at `iconSize`, in a square of `side` (the icon's own size when 0).
    static IconTileStyle plain(int iconSize, int side = 0) {
        return {.side = side > 0 ? side : iconSize, .iconSize = iconSize};
    }
    // The action bar's folder badge: an accent folder on a soft rounded square.
    static IconTileStyle badge() {
        return {.side = 52,
                .iconSize = 23,
                .tint = Theme::color.accent,
                .fill = Theme::color.softFill,
                .radius = 18};
    }
};

} // namespace vondle
