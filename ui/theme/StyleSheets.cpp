/*
 * Builds Qt style-sheet strings from the style structs and applies the two settings that act on
 * widgets directly. Each builder fills a QStringLiteral template through chained arg calls.
 * application joins the scroll-bar and popup sheets, and popups joins the tooltip, menu and
 * combo-list rules, all three sharing panelRules for their box. Colours that may carry alpha go
 * through rgba, because QColor::name() gives #rrggbb by default and drops the alpha.
 */
#include "ui/theme/StyleSheets.h"

#include "ui/theme/AlertStyle.h"
#include "ui/theme/PopupStyle.h"
#include "ui/theme/ScrollBarStyle.h"
#include "ui/theme/TextFieldStyle.h"
#include "ui/theme/Theme.h"

#include <QLineEdit>
#include <QPalette>

namespace vondle {

namespace {

// The box every popup window shares.
QString panelRules(const PopupStyle& style) {
    // The three-argument arg fills %1 to %3 at once and the next call fills %4. A chained arg
    // replaces the lowest marker still left, so the calls must follow the markers' order.
    return QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: %4px;")
        .arg(style.panel.name(), style.text.name(), style.border.name())
        .arg(style.radius);
}

QString tooltipRules(const PopupStyle& style) {
    // The panel rules go in as %1 first. Their filled text holds no % markers, so the later calls
    // fill only the two paddings.
    return QStringLiteral("QToolTip { %1 padding: %2px %3px; }")
        .arg(panelRules(style))
        .arg(style.tipPaddingV)
        .arg(style.tipPaddingH);
}

QString menuRules(const PopupStyle& style) {
    return QStringLiteral("QMenu { %1 padding: %2px; }"
                          "QMenu::item { color: %3; padding: 6px 22px 6px 12px;"
                          " border-radius: %4px; background: transparent; }"
                          "QMenu::item:selected { background: %5; }"
                          "QMenu::item:disabled { color: %6; }"
                          "QMenu::separator { height: 1px; background: %7; margin: 4px 8px; }")
        .arg(panelRules(style))
        .arg(style.padding)
        .arg(style.text.name())
        .arg(style.itemRadius)
        .arg(style.hovered.name(), StyleSheets::rgba(style.disabledText), style.border.name());
}

QString comboListRules(const PopupStyle& style) {
    // The chosen row's fill goes through rgba so that a translucent accent tint keeps its alpha in
    // the sheet.
    return QStringLiteral("QComboBox QAbstractItemView { %1 padding: %2px; outline: 0;"
                          " selection-background-color: %3; selection-color: %4; }"
                          "QComboBox QAbstractItemView::item { min-height: %5px; padding: 0 10px;"
                          " border-radius: %6px; }"
                          "QComboBox QAbstractItemView::item:hover { background: %7; }")
        .arg(panelRules(style))
        .arg(style.padding)
        .arg(StyleSheets::rgba(style.chosen), style.text.name())
        .arg(style.itemHeight)
        .arg(style.itemRadius)
        .arg(style.hovered.name());
}

} // namespace

QString StyleSheets::application(const ScrollBarStyle& scrollBars, const PopupStyle& popups) {
    return StyleSheets::scrollBars(scrollBars) + StyleSheets::popups(popups);
}

QString StyleSheets::scrollBars(const ScrollBarStyle& style) {
    // Only vertical bars get rules. A zero height for add-line and sub-line removes the arrow
    // buttons, and no background on the pages leaves no track under the handle.
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: %1px; margin: %2px; }"
               "QScrollBar::handle:vertical { background: %3; border-radius: %4px;"
               " min-height: %5px; margin: 0 1px; }"
               "QScrollBar::handle:vertical:hover { background: %6; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(style.width)
        .arg(style.margin)
        .arg(rgba(style.handle))
        .arg(style.handleRadius)
        .arg(style.handleMinimumLength)
        .arg(rgba(style.hoveredHandle));
}

QString StyleSheets::popups(const PopupStyle& style) {
    return tooltipRules(style) + menuRules(style) + comboListRules(style);
}

QString StyleSheets::alert(const AlertStyle& style) {
    return QStringLiteral("QMessageBox { background: %1; }"
                          "QPushButton { background: %2; color: %3; border: none;"
                          " border-radius: %4px; padding: %5px %6px; font-weight: 600; }"
                          "QPushButton:pressed { background: %7; }"
                          "QPushButton:default { background: %8; color: %9; }")
        .arg(style.background.name(), style.buttonFill.name(), style.buttonText.name())
        .arg(style.buttonRadius)
        .arg(style.buttonPaddingV)
        .arg(style.buttonPaddingH)
        .arg(style.buttonPressed.name(), style.defaultFill.name(), style.defaultText.name());
}

void StyleSheets::styleTextField(QLineEdit& edit, const TextFieldStyle& style) {
    // The font goes on the widget itself because the sheet sets none.
    edit.setFont(style.font);
    edit.setStyleSheet(textField(style));
}

// Setting the Window role alone would not show, because a widget without autoFillBackground does
// not paint it; with autoFill on, Qt fills the paper before the widget paints.
void StyleSheets::onPaper(QWidget& window) {
    QPalette paper = window.palette();
    paper.setColor(QPalette::Window, Theme::color.background);
    window.setPalette(paper);
    window.setAutoFillBackground(true);
}

QString StyleSheets::textField(const TextFieldStyle& style) {
    // An unframed field gets only a transparent background and the text colour. Its fill, radius
    // and padding stay out of the sheet, because the owner paints the box.
    if (!style.framed)
        return QStringLiteral("QLineEdit { background: transparent; color: %1; }")
            .arg(style.text.name());
    return QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: %3px;"
                          " padding: %4px %5px; color: %6; }"
                          "QLineEdit:focus { border: 1px solid %7; }")
        .arg(rgba(style.fill), style.border.name())
        .arg(style.radius)
        .arg(style.paddingV)
        .arg(style.paddingH)
        .arg(style.text.name(), style.focusBorder.name(QColor::HexArgb));
}

QString StyleSheets::flatList() {
    return QStringLiteral("QListView { background: transparent; }");
}

// Every channel, alpha included, is written as an integer from 0 to 255, so an opaque colour ends
// in 255.
QString StyleSheets::rgba(const QColor& colour) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

} // namespace vondle
