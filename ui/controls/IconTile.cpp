/*
 * Paints a rounded square in the style's fill with the named icon centred on it; the square's
 * side, corner radius and icon size all come from the style.
 */
#include "ui/controls/IconTile.h"

#include "ui/theme/IconLibrary.h"

#include <QPainter>
#include <QPainterPath>

namespace vondle {

IconTile::IconTile(const QString& iconName, const IconTileStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_iconName(iconName)
    , m_style(style) {
    // A fixed size keeps layouts from stretching the square.
    setFixedSize(style.side, style.side);
}

void IconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_style.radius, m_style.radius);
    painter.fillPath(shape, m_style.fill);
    const int size = m_style.iconSize;
    const QRectF box((width() - size) / 2.0, (height() - size) / 2.0, size, size);
    IconLibrary::paint(painter, box, m_iconName, m_style.tint);
}

} // namespace vondle
