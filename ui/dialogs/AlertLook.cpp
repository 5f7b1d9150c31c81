#include "ui/dialogs/AlertLook.h"

#include "ui/controls/BalancedWrap.h"
#include "ui/theme/IconLibrary.h"
#include "ui/theme/StyleSheets.h"

#include <QLabel>
#include <QMessageBox>

namespace vondle {

namespace {

// The message's column: at most this wide, and narrower only as far as keeps its lines even.
constexpr int alertTextMaxWidth = 420;
constexpr int alertTextMinWidth = alertTextMaxWidth * 2 / 3;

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

void AlertLook::apply(QMessageBox& box, const AlertStyle& style) {
    box.setIconPixmap(IconLibrary::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                          style.iconTint, style.iconSize, box.devicePixelRatioF()));
    box.setStyleSheet(StyleSheets::alert(style));
    if (auto* title = labelShowing(box, box.text()))
        title->setFont(style.titleFont);
    if (auto* detail = labelShowing(box, box.informativeText())) {
        detail->setFont(style.messageFont);
        fitWidth(*detail, box.informativeText());
    }
}

void AlertLook::setMessage(QMessageBox& box, const QString& message) {
    if (auto* detail = labelShowing(box, box.informativeText()))
        fitWidth(*detail, message);
    box.setInformativeText(message);
}

} // namespace vondle
