/*
 * Gives the whole application a light look whatever the desktop theme. It installs the Fusion
 * style, a palette built from the theme's colours, size 13 of the interface font as the default,
 * and an application-wide style sheet that restyles only vertical scroll bars. The palette uses
 * white for entry fields and tool tips over the paper-coloured window, and orange for selection
 * and links. Most roles are set for every colour group. Only the three text roles get a separate
 * disabled colour.
 */
#include "LightAppearance.h"

#include "Theme.h"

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
    // Base is white, so text fields and lists stand out against the paper-coloured Window.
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
    // Disabled text is ink at 40% opacity. Every other role keeps the same colour when disabled,
    // because the two-argument setColor writes all groups.
    const QColor faded = VarnholtColor::withOpacity(ink, 0.4);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, faded);
    return palette;
}

// Slim scroll bars that keep out of the way, as on the desktop the design comes from.
const char* scrollBarSheet() {
    // The handle is a translucent brown at alpha 110 of 255, rising to 170 on hover. The
    // zero-height add and sub lines remove the arrow buttons, and the track pages are left
    // unpainted.
    return "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
           "QScrollBar::handle:vertical { background: rgba(141, 117, 103, 110);"
           " border-radius: 3px; min-height: 28px; margin: 0 1px; }"
           "QScrollBar::handle:vertical:hover { background: rgba(141, 117, 103, 170); }"
           "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
           "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }";
}

} // namespace

void LightAppearance::apply(QApplication& application) {
    // The style is installed first, so the palette, font and sheet set after it are the ones in
    // force.
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setPalette(lightPalette());
    application.setFont(Theme::font(13));
    application.setStyleSheet(QString::fromLatin1(scrollBarSheet()));
}

} // namespace vondle
