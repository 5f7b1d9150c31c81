#pragma once

#include "ui/theme/Theme.h"

namespace vondle {

// How a selectable tile looks: a rounded fill (and border, where it has one) that turns to the
// accent while selected, the title in the accent then, and a muted subtitle under it where the
// tile has one.
struct TileStyle {
    QFont titleFont = Theme::font(Theme::TextRole::Body, Theme::Weight::Semibold);
    QFont subtitleFont = Theme::font(Theme::TextRole::Small);
    QColor title = Theme::color.text;
    QColor selectedTitle = Theme::color.accent;
    QColor subtitle = Theme::color.muted;
    QColor fill = Theme::color.softFill;
    QColor selectedFill = Theme::color.accent;
    QColor border;         // none when invalid
    QColor selectedBorder; // none when invalid
    qreal radius = 0;

    // The format grid's tiles: name and subtitle, bordered.
    static TileStyle format();
    // The compression-level tiles: a single word, no border.
    static TileStyle level();
};

} // namespace vondle
