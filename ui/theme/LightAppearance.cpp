/*
 * Forces a light look on the application: the Fusion style, a palette built from the theme's
 * colours, the body font, one style sheet made from the scroll-bar and popup styles, and the popup
 * shaper.
 */
#include "ui/theme/LightAppearance.h"

#include "ui/theme/PopupShape.h"
#include "ui/theme/PopupStyle.h"
#include "ui/theme/ScrollBarStyle.h"
#include "ui/theme/StyleSheets.h"
#include "ui/theme/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace vondle {

namespace {

QPalette lightPalette() {
    QPalette palette;
    const QColor ink = Theme::color.text;
    const QColor paper = Theme::color.background;
    palette.setColor(QPalette::Window, paper);
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Base, Theme::color.panel);
    palette.setColor(QPalette::AlternateBase, Theme::color.softFill);
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::Button, Theme::color.softFill);
    palette.setColor(QPalette::ButtonText, ink);
    palette.setColor(QPalette::BrightText, Theme::color.onAccent);
    // Selection and links use the accent, with the accent's text colour on selected text.
    palette.setColor(QPalette::Highlight, Theme::color.accent);
    palette.setColor(QPalette::HighlightedText, Theme::color.onAccent);
    palette.setColor(QPalette::Link, Theme::color.accent);
    palette.setColor(QPalette::ToolTipBase, Theme::color.panel);
    palette.setColor(QPalette::ToolTipText, ink);
    palette.setColor(QPalette::PlaceholderText, Theme::color.muted);
    palette.setColor(QPalette::Light, Theme::color.panel);
    palette.setColor(QPalette::Midlight, Theme::color.softFill);
    palette.setColor(QPalette::Mid, Theme::color.separator);
    palette.setColor(QPalette::Dark, Theme::color.muted);
    // Only the three text roles get their own disabled colour, ink at 40% opacity; every other
    // role keeps one colour in all groups.
    const QColor faded = Theme::withOpacity(ink, 0.4);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, faded);
    return palette;
}

} // namespace

void LightAppearance::apply(QApplication& application) {
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setPalette(lightPalette());
    // Every widget without a font of its own inherits the body role's font.
    application.setFont(Theme::font(Theme::TextRole::Body));
    application.setStyleSheet(StyleSheets::application(ScrollBarStyle(), PopupStyle()));
    // install adds its filter only once, so calling apply again still leaves a single shaper.
    PopupShape::install();
}

} // namespace vondle
