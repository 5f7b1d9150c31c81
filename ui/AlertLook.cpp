/*
 * Restyles a QMessageBox whose title and message are already set so it matches the window. It
 * swaps in the warning triangle pixmap, applies a sheet built from the theme's colours with the
 * default button filled orange, and sets the fonts of the box's internal title and detail labels,
 * which it finds through their Qt object names. A label that isn't found is skipped.
 */
#include "AlertLook.h"

#include "IconLibrary.h"
#include "Theme.h"

#include <QLabel>
#include <QMessageBox>

namespace vondle {

namespace {

// In device-independent pixels; the pixmap is rendered at the box's own device pixel ratio, so it
// stays sharp on scaled screens.
constexpr int alertIconSize = 40;
constexpr int alertTextWidth = 320;

// The alert on the window's paper, its buttons in the soft button's colours.
QString alertSheet() {
    return QStringLiteral("QMessageBox { background: %1; }"
                          "QPushButton { background: %2; color: %3; border: none;"
                          " border-radius: 12px; padding: 7px 22px; font-weight: 600; }"
                          "QPushButton:pressed { background: %4; }"
                          "QPushButton:default { background: %5; color: white; }")
        .arg(VarnholtColor::paper().name(), VarnholtColor::cream().name(),
             VarnholtColor::ink().name(), VarnholtColor::line().name(),
             VarnholtColor::orange().name());
}

} // namespace

void AlertLook::apply(QMessageBox& box) {
    box.setIconPixmap(IconLibrary::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                          VarnholtColor::warning(), alertIconSize,
                                          box.devicePixelRatioF()));
    box.setStyleSheet(alertSheet());
    if (auto* title = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        title->setFont(Theme::font(15, Theme::Weight::Bold));
    // The detail label gets a floor on its width, so a short message doesn't leave the box narrow.
    if (auto* detail = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        detail->setFont(Theme::font(13));
        detail->setMinimumWidth(alertTextWidth);
    }
}

} // namespace vondle
