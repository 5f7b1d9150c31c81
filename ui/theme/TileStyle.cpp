/*
 * Builds the two tile looks from TileStyle's defaults, tinting the soft fill and the accent
 * through withOpacity with the settings' fractions.
 */
#include "ui/theme/TileStyle.h"

namespace vondle {

TileStyle TileStyle::format() {
    using namespace Theme::Settings;
    TileStyle style;
    style.titleFont = Theme::roundedFont(Theme::TextRole::Heading);
    style.fill = Theme::withOpacity(Theme::color.softFill, formatIdleFill);
    style.selectedFill = Theme::withOpacity(Theme::color.accent, formatSelectedFill);
    // Only the format tiles set borders. level leaves both border colours invalid, so those tiles
    // draw none.
    style.border = Theme::withOpacity(Theme::color.separator, formatIdleBorder);
    style.selectedBorder = Theme::withOpacity(Theme::color.accent, formatSelectedBorder);
    style.radius = formatRadius;
    return style;
}

TileStyle TileStyle::level() {
    using namespace Theme::Settings;
    TileStyle style;
    style.fill = Theme::withOpacity(Theme::color.softFill, levelIdleFill);
    style.selectedFill = Theme::withOpacity(Theme::color.accent, levelSelectedFill);
    style.radius = levelRadius;
    return style;
}

} // namespace vondle
