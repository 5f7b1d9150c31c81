#pragma once

#include "ui/theme/Theme.h"

namespace vondle {

// How a row of the window's flat lists looks: an icon in a narrow box (a folder in the accent, a
// file muted), the name on one line, a detail (a size, a message) in a smaller muted face, and a
// divider or a spacing between rows; a selected row sits on a faint fill.
struct RowStyle {
    QFont nameFont = Theme::font(Theme::TextRole::Body);
    QFont detailFont = Theme::font(Theme::TextRole::Small);
    QColor name = Theme::color.text;
    QColor detail = Theme::color.muted;
    QColor folderIcon = Theme::color.accent;
    QColor fileIcon = Theme::color.muted;
    QString fileIconName = QStringLiteral("doc.fill");
    int iconSize = 0;
    int iconBox = 0; // the icon's box, the icon centred in it
    int side = 0;    // before the icon box and after the last column
    int spacing = 0; // between the columns
    int height = 0;  // a row with its divider; 0 where rows take their content's height
    int divider = 0; // the divider's height under a row; 0 for none
    QColor dividerColour = Theme::color.separator;
    QColor selectedFill;
    qreal selectedRadius = 0;
    int lineSpacing = 0; // between a row's name and its detail lines, where they stack
    int rowSpacing = 0;  // between rows, where rows have no divider
    int removeBox = 0;   // the remove button's square at the trailing edge; 0 for none
    QColor removeTint;

    // A chosen input: a 53 px row with a remove button and a divider under every row but the last.
    static RowStyle input();
    // An archive member: the path, the size at the trailing edge, a divider under every row.
    static RowStyle preview();
    // A failed batch item in the warning colour: the name, the message wrapped under it.
    static RowStyle failedItem();
};

} // namespace vondle
