/*
 * Builds three row styles from the struct's defaults: the input list, the archive preview and the
 * failed-item list.
 */
#include "ui/theme/RowStyle.h"

#include "ui/theme/IconLibrary.h"

namespace vondle {

RowStyle RowStyle::input() {
    RowStyle style;
    style.nameFont = Theme::font(Theme::TextRole::Body, Theme::Weight::Medium);
    // 16 through sizeForText gives an icon of 19 pixels.
    style.iconSize = IconLibrary::sizeForText(16);
    style.iconBox = 26;
    style.side = 12;
    style.spacing = 11;
    style.height = 53;
    style.divider = 1;
    style.selectedFill = Theme::withOpacity(Theme::color.accent, 0.12);
    style.removeBox = 36;
    style.removeTint = Theme::withOpacity(Theme::color.muted, 0.7);
    return style;
}

RowStyle RowStyle::preview() {
    RowStyle style;
    style.fileIconName = QStringLiteral("doc");
    style.iconSize = IconLibrary::sizeForText(Theme::pixelSize(Theme::TextRole::Body));
    style.iconBox = 22;
    style.spacing = 10;
    style.divider = 1;
    // The divider's pixel is added to the height, so the row keeps 36 pixels above its line.
    style.height = 36 + style.divider;
    style.selectedFill = Theme::withOpacity(Theme::color.accent, 0.12);
    return style;
}

RowStyle RowStyle::failedItem() {
    RowStyle style;
    const QColor warning = Theme::color.warning;
    style.nameFont = Theme::font(Theme::TextRole::Caption, Theme::Weight::Semibold);
    // The name, the detail and the icon all take the warning colour, and a selected row shows a
    // faint warning fill with 4-pixel corners.
    style.name = warning;
    style.detail = warning;
    style.fileIcon = warning;
    style.fileIconName = QStringLiteral("exclamationmark.circle");
    style.iconSize = IconLibrary::sizeForText(Theme::pixelSize(Theme::TextRole::Caption));
    style.spacing = 6;
    style.selectedFill = Theme::withOpacity(warning, 0.1);
    style.selectedRadius = 4;
    style.lineSpacing = 3;
    style.rowSpacing = 10;
    return style;
}

} // namespace vondle
