/*
 * Two menu-button styles, each starting from the struct's defaults and overriding only its sizes
 * from the action bar's or the settings' theme constants; the location style also uses the medium
 * caption font.
 */
#include "ui/theme/MenuButtonStyle.h"

namespace vondle {

MenuButtonStyle MenuButtonStyle::location() {
    using namespace Theme::ActionBar;
    MenuButtonStyle style;
    style.font = Theme::font(Theme::TextRole::Caption, Theme::Weight::Medium);
    style.height = locationHeight;
    style.side = locationSide;
    style.spacing = locationSpacing;
    style.radius = locationRadius;
    return style;
}

MenuButtonStyle MenuButtonStyle::volume() {
    using namespace Theme::Settings;
    MenuButtonStyle style;
    style.height = volumeHeight;
    style.side = volumeSide;
    style.spacing = volumeSpacing;
    style.radius = volumeRadius;
    return style;
}

} // namespace vondle
