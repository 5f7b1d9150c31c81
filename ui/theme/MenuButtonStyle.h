#pragma once

#include "ui/theme/IconLibrary.h"
#include "ui/theme/Theme.h"

namespace vondle {

// How a button that opens a choice looks, such as the save location and the split-volume menu:
// its text on the left and a chevron on the right of a cream rounded fill that turns to the line
// colour while pressed or open.
struct MenuButtonStyle {
    QFont font = Theme::font(Theme::TextRole::Body);
    QColor text = Theme::color.text;
    QColor fill = Theme::color.softFill;
    QColor pressedFill = Theme::color.separator;
    int height = 36;
    int side = 12;    // left of the text and right of the chevron
    int spacing = 12; // between the text and the chevron
    qreal radius = 12;
    int chevronSize = IconLibrary::sizeForText(Theme::pixelSize(Theme::TextRole::Caption));
    qreal disabledOpacity = Theme::Buttons::softDisabledOpacity;

    // The action bar's "保存到" location.
    static MenuButtonStyle location();
    // The split-volume menu of the compression settings.
    static MenuButtonStyle volume();
};

} // namespace vondle
