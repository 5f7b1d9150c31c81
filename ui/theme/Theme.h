#pragma once

#include "ui/theme/VarnholtColor.h"

#include <QFont>
#include <QMarginsF>
#include <QPointF>
#include <QSize>

namespace vondle::Theme {

// Fonts, sizes and shadows of the window, named once. Sizes are logical pixels (the design's
// points). A value that differs in the short-window layout is a function of `compact`.

enum class Weight { Regular, Medium, Semibold, Bold };

// The type scale: every text of the window is set in one of these roles. Neighbouring roles
// that differ by a single pixel are the design's own steps, kept apart so that the look holds.
enum class TextRole {
    Small,         // 11: footers, tile subtitles, warnings, failed-item messages
    Caption,       // 12: secondary lines, field labels, hints, badges
    Body,          // 13: the application's text, list names, statuses
    BodyLarge,     // 14: option titles, history names, the add button
    Lead,          // 15: an alert's title, an empty history's title, the choose button
    Heading,       // 16: card headings, mode buttons, format names, the primary button
    HeadingLarge,  // 17: the empty preview's title
    PromptCompact, // 19: the drop zone's heading in the compact layout
    SheetTitle,    // 20: the preview sheet's title
    Prompt,        // 22: the drop zone's heading
    Brand,         // 27: the product name in the sidebar
    Figure,        // 28: the progress percentage
    Title,         // 32: the page title
};

// The role's size in logical pixels.
constexpr int pixelSize(TextRole role) {
    switch (role) {
    case TextRole::Small:
        return 11;
    case TextRole::Caption:
        return 12;
    case TextRole::Body:
        return 13;
    case TextRole::BodyLarge:
        return 14;
    case TextRole::Lead:
        return 15;
    case TextRole::Heading:
        return 16;
    case TextRole::HeadingLarge:
        return 17;
    case TextRole::PromptCompact:
        return 19;
    case TextRole::SheetTitle:
        return 20;
    case TextRole::Prompt:
        return 22;
    case TextRole::Brand:
        return 27;
    case TextRole::Figure:
        return 28;
    case TextRole::Title:
        return 32;
    }
    return 13;
}

// The interface face (Noto Sans CJK SC) in a role of the type scale.
QFont font(TextRole role, Weight weight = Weight::Regular);
// Where the design asks for the rounded face: there is no rounded CJK face here, so the bold
// weight of the interface face stands in.
QFont roundedFont(TextRole role);
// The interface face's family name.
QString fontFamily();
// How much of a line's top a text in `font` can give up. The interface face's line box is about
// 1.45 em high, where the design's system face has about 1.2 em, so the design's sizes would not
// hold; above the tallest glyphs (accented capitals reach 1 em over the baseline) the box is
// empty, and that part is left out.
int textTrim(const QFont& font);

// The colour roles. Views ask for a role; the palette (VarnholtColor) says what each role is.
struct ColourRoles {
    QColor background; // window and work area
    QColor sidebar;    // sidebar panel, mascot backdrop
    QColor surface;    // cards, selected buttons
    QColor softFill;   // secondary buttons, the name field, hovered menu items
    QColor panel;      // text fields, menus, tooltips
    QColor accent;     // primary button, selection, focus ring
    QColor onAccent;   // text and marks drawn on the accent
    QColor text;       // main text
    QColor muted;      // secondary text
    QColor separator;  // borders, dividers, a pressed secondary button
    QColor warning;    // warnings and failures
};

inline const ColourRoles color{
    .background = VarnholtColor::paper(),
    .sidebar = VarnholtColor::sidebar(),
    .surface = VarnholtColor::surface(),
    .softFill = VarnholtColor::cream(),
    .panel = QColor(Qt::white),
    .accent = VarnholtColor::orange(),
    .onAccent = QColor(Qt::white),
    .text = VarnholtColor::ink(),
    .muted = VarnholtColor::muted(),
    .separator = VarnholtColor::line(),
    .warning = VarnholtColor::warning(),
};

// `colour` with its alpha multiplied by `opacity`.
inline QColor withOpacity(const QColor& colour, qreal opacity) {
    return VarnholtColor::withOpacity(colour, opacity);
}

struct Shadow {
    QColor colour;
    qreal blur = 0; // blur radius
    QPointF offset;
};

namespace Window {
inline constexpr QSize defaultSize{1180, 820};
inline constexpr QSize minimumSize{980, 720};
inline constexpr int compactBelow = 780; // content heights below this use the compact layout
inline constexpr int sidebarWidth = 205;
inline constexpr int sidebarOuter = 8; // leading, top and bottom
inline constexpr int workSpacing = 20;
inline constexpr int workInset(bool compact) {
    return compact ? 22 : 28;
}
inline constexpr int actionBarSide = 28;
inline constexpr int actionBarBottom = 22;
} // namespace Window

namespace Sidebar {
inline constexpr qreal radius = 32;
inline constexpr int mascotTop = 20;
inline constexpr int mascotHeight = 160;
inline constexpr int brandSpacing = 7;
inline constexpr int brandBelow = 26;
inline constexpr int navSpacing = 6;
inline constexpr int navSide = 14;
inline constexpr int footerSpacing = 7;
inline constexpr int footerPadding = 20;
inline constexpr int footerIndent = 22;
} // namespace Sidebar

namespace ModeButton {
inline constexpr int minimumHeight = 58;
inline constexpr int side = 16;
inline constexpr qreal radius = 20;
inline constexpr int iconSpacing = 10;
inline constexpr qreal unselectedFill = 0.55;
inline constexpr qreal borderOpacity = 0.75;
inline constexpr qreal disabledOpacity = 0.55;
} // namespace ModeButton

namespace Header {
inline constexpr int spacing = 4;
} // namespace Header

namespace Workbench {
inline constexpr int spacing = 18;
inline constexpr int inputColumnMinimum = 330;
inline constexpr int settingsMinimum = 300;
inline constexpr int settingsIdeal = 320;
inline constexpr int settingsMaximum = 330;
} // namespace Workbench

// The input and settings cards.
namespace Card {
inline constexpr qreal radius = 28;
inline constexpr int inset(bool compact) {
    return compact ? 20 : 24;
}
Shadow shadow();
} // namespace Card

namespace InputCard {
inline constexpr int spacing = 16;
inline constexpr int headerSpacing = 3;
inline constexpr int zoneSpacing(bool compact) {
    return compact ? 6 : 10;
}
inline constexpr int zoneMinimumHeight(bool compact) {
    return compact ? 224 : 282;
}
inline constexpr int zoneMascotHeight(bool compact) {
    return compact ? 105 : 145;
}
inline constexpr TextRole zoneHeading(bool compact) {
    return compact ? TextRole::PromptCompact : TextRole::Prompt;
}
inline constexpr qreal chooseShortcutOpacity = 0.8;
inline constexpr int chooseSpacing = 14;
inline constexpr int chooseSide = 24;
inline constexpr int chooseHeight = 44;
inline constexpr int listMaximumHeight = 265;
inline constexpr qreal listRadius = 18;
} // namespace InputCard

namespace ActionBar {
inline constexpr int spacing = 16;
inline constexpr int inset = 14;
inline constexpr qreal radius = 28;
Shadow shadow();
inline constexpr int locationSpacing = 12;
inline constexpr int locationSide = 12;
inline constexpr int locationHeight = 40;
inline constexpr qreal locationRadius = 15;
inline constexpr int locationMaximumWidth = 280;
inline constexpr int minimumGap = 10;
inline constexpr QSize primaryMinimum{156, 54};
inline constexpr int primarySide = 22;
} // namespace ActionBar

namespace Busy {
inline constexpr int spacing = 16;
inline constexpr int minimumHeight = 150;
} // namespace Busy

namespace Settings {
inline constexpr int spacing(bool compact) {
    return compact ? 12 : 18;
}
inline constexpr int sectionSpacing(bool compact) {
    return compact ? 10 : 14;
}
inline constexpr int extractSpacing = 14;
inline constexpr int labelSpacing = 6;
inline constexpr int gridSpacing = 10;
inline constexpr int formatSpacing = 3;
inline constexpr int formatInset(bool compact) {
    return compact ? 9 : 12;
}
inline constexpr int formatMinimumHeight(bool compact) {
    return compact ? 55 : 68;
}
inline constexpr qreal formatRadius = 16;
inline constexpr qreal formatSelectedFill = 0.09;
inline constexpr qreal formatIdleFill = 0.45;
inline constexpr qreal formatSelectedBorder = 0.7;
inline constexpr qreal formatIdleBorder = 0.65;
inline constexpr int nameSide = 12;
inline constexpr int nameHeight = 42;
inline constexpr qreal nameRadius = 16;
inline constexpr int levelSpacing = 4;
inline constexpr int levelMinimumHeight = 38;
inline constexpr qreal levelRadius = 15;
inline constexpr qreal levelSelectedFill = 0.12;
inline constexpr qreal levelIdleFill = 0.55;
inline constexpr int toggleSpacing = 8;
inline constexpr int advancedSpacing = 10;
inline constexpr int advancedTop = 8;
inline constexpr int buttonSpacing = 8;
// The split-volume menu, drawn like the action bar's location button.
inline constexpr int volumeHeight = 36;
inline constexpr int volumeSide = 12;
inline constexpr int volumeSpacing = 12;
inline constexpr qreal volumeRadius = 12;
} // namespace Settings

namespace Results {
inline constexpr int spacing = 12;
inline constexpr int inset = 20;
inline constexpr qreal radius = 24;
inline constexpr int failedMaximumHeight = 130;
inline constexpr int latestSpacing = 10;
inline constexpr int latestIconSize = pixelSize(TextRole::Body); // the symbol at the text's size
inline constexpr int latestTextSpacing = 2;
inline constexpr int controlsSpacing = 8;
} // namespace Results

namespace History {
inline constexpr int spacing = 16;
inline constexpr int inset = 24;
inline constexpr qreal radius = 24;
inline constexpr int emptySpacing = 10;
inline constexpr int emptyMinimumHeight = 270;
inline constexpr int emptyIconSize = 30;
inline constexpr int rowPadding = 8;
inline constexpr int rowSpacing = 8;
inline constexpr int rowIconSize = pixelSize(TextRole::Body); // the symbol at the text's size
inline constexpr int rowIconBox = 24;
inline constexpr int rowTextSpacing = 3;
} // namespace History

namespace Preview {
inline constexpr QSize minimumSize{520, 380};
inline constexpr QSize defaultSize{600, 520};
inline constexpr int spacing = 14;
inline constexpr int inset = 24;
inline constexpr int subtitleSpacing = 3;
// The empty listing's placeholder, in the desktop's empty-state manner: a large muted picture
// over a bold title.
inline constexpr int emptyIconSize = 44;
inline constexpr int emptySpacing = 12;
} // namespace Preview

namespace Buttons {
inline constexpr qreal orangeRadius = 18;
inline constexpr qreal orangePressedFill = 0.78;
inline constexpr qreal orangeDisabledText = 0.4;
inline constexpr qreal orangeDisabledFill = 0.22;
inline constexpr qreal softRadius = 16;
inline constexpr int softSide = 12;
inline constexpr int softMinimumHeight = 40;
inline constexpr qreal softDisabledOpacity = 0.42;
inline constexpr int iconSpacing = 8;
} // namespace Buttons

// Menus, the pop-up menu's list and tooltips: white panels with a line-coloured border.
namespace Popup {
inline constexpr qreal radius = 10;
inline constexpr int padding = 5; // between the border and the items
inline constexpr qreal itemRadius = 6;
inline constexpr int itemHeight = 30;
inline constexpr int tipPaddingV = 5;
inline constexpr int tipPaddingH = 9;
} // namespace Popup

// The ring around the control that has the keyboard focus: drawn in the accent colour just
// outside the control, following its corners.
namespace Focus {
inline constexpr int margin = 4; // from the control's edge to the ring's outer edge
inline constexpr qreal ringWidth = 2;
inline constexpr qreal defaultRadius = 8;
inline constexpr qreal smallRadius = 6; // text-only buttons and check boxes
} // namespace Focus

} // namespace vondle::Theme
