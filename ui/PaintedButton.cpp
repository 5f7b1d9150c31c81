#include "PaintedButton.h"

#include "Theme.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace vondle {

PaintedButton::PaintedButton(QWidget* parent)
    : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
}

void PaintedButton::paintFocusRing(QPainter& painter, const QPainterPath& shape) const {
    if (!showsFocusRing())
        return;
    painter.save();
    painter.setOpacity(1.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(VarnholtColor::withOpacity(VarnholtColor::orange(), 0.6), 2));
    painter.drawPath(shape);
    painter.restore();
}

void PaintedButton::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void PaintedButton::focusOutEvent(QFocusEvent* event) {
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace vondle
