#pragma once

#include <QString>

class QColor;

namespace vondle {

struct AlertStyle;
struct PopupStyle;
struct ScrollBarStyle;
struct TextFieldStyle;

// Every style sheet of the program, built from the style structs: Qt draws scroll bars, menus,
// tooltips, alerts and line edits itself, and a sheet is how its drawing takes our colours.
// Our own controls paint themselves and need none.
class StyleSheets {
public:
    StyleSheets() = delete;

    // The application's sheet: scroll bars, menus, the pop-up menu's list and tooltips.
    static QString application(const ScrollBarStyle& scrollBars, const PopupStyle& popups);
    static QString scrollBars(const ScrollBarStyle& style);
    static QString popups(const PopupStyle& style);
    static QString alert(const AlertStyle& style);
    static QString textField(const TextFieldStyle& style);
    // A list laid flat on the card behind it.
    static QString flatList();
    // `colour` as a sheet's rgba() value, alpha included.
    static QString rgba(const QColor& colour);
};

} // namespace vondle
