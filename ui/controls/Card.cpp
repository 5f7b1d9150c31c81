#include "ui/controls/Card.h"

#include "ui/controls/ShadowCanvas.h"

#include <QPainter>
#include <QPainterPath>

namespace vondle {

Card::Card(QWidget* parent)
    : QWidget(parent)
    , m_fill(Theme::color.surface)
    , m_radius(Theme::Card::radius) {}

void Card::setFill(const QColor& fill) {
    m_fill = fill;
    update();
}

void Card::setRadius(qreal radius) {
    m_radius = radius;
    update();
    updateCanvas();
}

void Card::setShadow(std::optional<Theme::Shadow> shadow) {
    m_shadow = std::move(shadow);
    updateCanvas();
}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, m_fill);
}

void Card::moveEvent(QMoveEvent* event) {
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
    if (!m_shadow)
        return;
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* canvas = qobject_cast<ShadowCanvas*>(ancestor)) {
            canvas->update();
            return;
        }
    }
}

} // namespace vondle
