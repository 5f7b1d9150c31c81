#pragma once

#include <QString>

class QColor;
class QLineEdit;
class QWidget;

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
    // Gives a line edit the style's face and sheet.
    static void styleTextField(QLineEdit& edit, const TextFieldStyle& style);
    // A window of its own (a dialog or a sheet) on the window's paper, whatever the palette.
    static void onPaper(QWidget& window);
    // A list laid flat on the card behind it.
    static QString flatList();
    // `colour` as a sheet's rgba() value, alpha included.
    static QString rgba(const QColor& colour);
};

} // namespace vondle
