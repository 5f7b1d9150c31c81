#include "ui/dialogs/AlertLook.h"

#include "ui/controls/BalancedWrap.h"
#include "ui/theme/IconLibrary.h"
#include "ui/theme/Theme.h"

#include <QLabel>
#include <QMessageBox>

namespace vondle {

namespace {

constexpr int alertIconSize = 40;
// The message's column: at most this wide, and narrower only as far as keeps its lines even.
constexpr int alertTextMaxWidth = 420;
constexpr int alertTextMinWidth = alertTextMaxWidth * 2 / 3;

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

// The box's label showing `text`: found by what it shows, not by Qt's internal names.
QLabel* labelShowing(QMessageBox& box, const QString& text) {
    if (text.isEmpty())
        return nullptr;
    const auto labels = box.findChildren<QLabel*>();
    for (QLabel* label : labels) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// The label's width is fixed: the box sizes itself around its labels whenever its text is set,
// and a wider column would wrap the message anew.
void fitWidth(QLabel& label, const QString& message) {
    label.setFixedWidth(
        BalancedWrap::width(message, label.font(), alertTextMinWidth, alertTextMaxWidth));
}

} // namespace

void AlertLook::apply(QMessageBox& box) {
    box.setIconPixmap(IconLibrary::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                          VarnholtColor::warning(), alertIconSize,
                                          box.devicePixelRatioF()));
    box.setStyleSheet(alertSheet());
    if (auto* title = labelShowing(box, box.text()))
        title->setFont(Theme::font(15, Theme::Weight::Bold));
    if (auto* detail = labelShowing(box, box.informativeText())) {
        detail->setFont(Theme::font(13));
        fitWidth(*detail, box.informativeText());
    }
}

void AlertLook::setMessage(QMessageBox& box, const QString& message) {
    if (auto* detail = labelShowing(box, box.informativeText()))
        fitWidth(*detail, message);
    box.setInformativeText(message);
}

} // namespace vondle
