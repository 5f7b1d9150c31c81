#include "ui/theme/LightAppearance.h"

#include "ui/theme/PopupShape.h"
#include "ui/theme/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace vondle {

namespace {

QPalette lightPalette() {
    QPalette palette;
    const QColor ink = VarnholtColor::ink();
    const QColor paper = VarnholtColor::paper();
    palette.setColor(QPalette::Window, paper);
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, VarnholtColor::cream());
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::Button, VarnholtColor::cream());
    palette.setColor(QPalette::ButtonText, ink);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, VarnholtColor::orange());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, VarnholtColor::orange());
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    palette.setColor(QPalette::ToolTipText, ink);
    palette.setColor(QPalette::PlaceholderText, VarnholtColor::muted());
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, VarnholtColor::cream());
    palette.setColor(QPalette::Mid, VarnholtColor::line());
    palette.setColor(QPalette::Dark, VarnholtColor::muted());
    const QColor faded = VarnholtColor::withOpacity(ink, 0.4);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, faded);
    return palette;
}

QString rgba(const QColor& colour) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

// Slim scroll bars that keep out of the way, as on the desktop the design comes from.
QString scrollBarSheet() {
    const QColor muted = VarnholtColor::muted();
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
               "QScrollBar::handle:vertical { background: %1; border-radius: 3px;"
               " min-height: 28px; margin: 0 1px; }"
               "QScrollBar::handle:vertical:hover { background: %2; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(rgba(VarnholtColor::withOpacity(muted, 0.43)),
             rgba(VarnholtColor::withOpacity(muted, 0.67)));
}

// Menus, the pop-up menu's list and tooltips: white rounded panels with a line-coloured border
// and ink text, the hovered item on cream. PopupShape cuts their windows to the same outline.
QString popupSheet() {
    using namespace Theme::Popup;
    const QString ink = VarnholtColor::ink().name();
    const QString line = VarnholtColor::line().name();
    const QString cream = VarnholtColor::cream().name();
    const QString faded = rgba(VarnholtColor::withOpacity(VarnholtColor::muted(), 0.6));
    // The chosen entry of a list as a selected row of the window's own lists.
    const QString chosen = rgba(
        VarnholtColor::withOpacity(VarnholtColor::orange(), Theme::InputCard::rowSelectedFill));
    const QString panel = QStringLiteral("background: white; color: %1; border: 1px solid %2;"
                                         " border-radius: %3px;")
                              .arg(ink, line)
                              .arg(radius);
    return QStringLiteral("QToolTip { %1 padding: %2px %3px; }")
               .arg(panel)
               .arg(tipPaddingV)
               .arg(tipPaddingH) +
           QStringLiteral("QMenu { %1 padding: %2px; }"
                          "QMenu::item { color: %3; padding: 6px 22px 6px 12px;"
                          " border-radius: %4px; background: transparent; }"
                          "QMenu::item:selected { background: %5; }"
                          "QMenu::item:disabled { color: %6; }"
                          "QMenu::separator { height: 1px; background: %7; margin: 4px 8px; }")
               .arg(panel)
               .arg(padding)
               .arg(ink)
               .arg(itemRadius)
               .arg(cream, faded, line) +
           QStringLiteral("QComboBox QAbstractItemView { %1 padding: %2px; outline: 0;"
                          " selection-background-color: %3; selection-color: %4; }"
                          "QComboBox QAbstractItemView::item { min-height: %5px; padding: 0 10px;"
                          " border-radius: %6px; }"
                          "QComboBox QAbstractItemView::item:hover { background: %7; }")
               .arg(panel)
               .arg(padding)
               .arg(chosen, ink)
               .arg(itemHeight)
               .arg(itemRadius)
               .arg(cream);
}

} // namespace

void LightAppearance::apply(QApplication& application) {
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setPalette(lightPalette());
    application.setFont(Theme::font(13));
    application.setStyleSheet(scrollBarSheet() + popupSheet());
    PopupShape::install();
}

} // namespace vondle
