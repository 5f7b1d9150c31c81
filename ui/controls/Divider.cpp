/*
 * A one-pixel horizontal rule that stretches to its layout's width and fills its whole rectangle
 * with one colour, the theme's separator colour unless another is given.
 */
#include "ui/controls/Divider.h"

#include "ui/theme/Theme.h"

#include <QPainter>

namespace vondle {

Divider::Divider(QWidget* parent)
    : Divider(Theme::color.separator, parent) {}

Divider::Divider(const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_colour(colour) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), m_colour);
}

} // namespace vondle
