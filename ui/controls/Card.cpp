/*
 * Paints a card's rounded fill. For cards whose style carries a shadow, it asks the nearest
 * ShadowCanvas ancestor to repaint whenever the card moves, resizes, shows or hides. The shadow
 * lives in that canvas's pixels, so without the repaint it would stay where the card used to be.
 */
#include "ui/controls/Card.h"

#include "ui/controls/ShadowCanvas.h"

#include <QPainter>
#include <QPainterPath>

namespace vondle {

Card::Card(const CardStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_style(style) {}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_style.radius, m_style.radius);
    painter.fillPath(shape, m_style.fill);
}

void Card::moveEvent(QMoveEvent* event) {
    // The base handler runs first, so the card's new geometry and visibility are in place when the
    // canvas repaints.
    QWidget::moveEvent(event);
    updateCanvas();
}

void Card::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateCanvas();
}

void Card::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateCanvas();
}

void Card::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateCanvas();
}

void Card::updateCanvas() {
    if (!m_style.shadow)
        return;
    // The walk stops at the first canvas found; a card with no canvas ancestor sends no request at
    // all.
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* canvas = qobject_cast<ShadowCanvas*>(ancestor)) {
            canvas->update();
            return;
        }
    }
}

} // namespace vondle
