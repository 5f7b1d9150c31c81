#pragma once

#include "ui/theme/RowStyle.h"

namespace vondle {

// How what Qt draws in windows of its own looks: menus, the pop-up menu's list and tooltips are
// white rounded panels with a line-coloured border and text in ink, the hovered item on cream.
struct PopupStyle {
    QColor panel = Theme::color.panel;
    QColor text = Theme::color.text;
    QColor border = Theme::color.separator;
    QColor hovered = Theme::color.softFill;
    QColor disabledText = Theme::withOpacity(Theme::color.muted, 0.6);
    // The chosen entry of a list, as a selected row of the window's own lists.
    QColor chosen = RowStyle::input().selectedFill;
    qreal radius = Theme::Popup::radius;
    int padding = Theme::Popup::padding;
    qreal itemRadius = Theme::Popup::itemRadius;
    int itemHeight = Theme::Popup::itemHeight;
    int tipPaddingV = Theme::Popup::tipPaddingV;
    int tipPaddingH = Theme::Popup::tipPaddingH;
};

} // namespace vondle
