/*
 * Self-painted buttons take keyboard focus from Tab only, not from clicks.
 */
#include "PaintedButton.h"

namespace vondle {

PaintedButton::PaintedButton(QWidget* parent)
    : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
}

} // namespace vondle
