#include "ui/controls/IconTile.h"

#include "ui/theme/IconLibrary.h"

#include <QPainter>
#include <QPainterPath>

namespace vondle {

IconTile::IconTile(const QString& iconName, int iconSize, const QColor& tint, const QColor& fill,
                   qreal radius, int side, QWidget* parent)
    : QWidget(parent)
    , m_iconName(iconName)
    , m_iconSize(iconSize)
    , m_tint(tint)
    , m_fill(fill)
    , m_radius(radius) {
    setFixedSize(side, side);
}

void IconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, m_fill);
    const QRectF box((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0, m_iconSize,
                     m_iconSize);
    IconLibrary::paint(painter, box, m_iconName, m_tint);
}

} // namespace vondle
