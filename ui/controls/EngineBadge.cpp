/*
 * A fixed-size warning capsule: a triangle icon sized to match the font, then a fixed text, on a
 * translucent fill of the same colour. The size hint and the paint pass add up the same horizontal
 * pieces (side padding, icon, spacing and text), so the hint fits exactly what is drawn.
 */
#include "ui/controls/EngineBadge.h"

#include "ui/theme/IconLibrary.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vondle {

EngineBadge::EngineBadge(const BadgeStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_style(style) {
    setObjectName(QStringLiteral("engineBadge"));
    // The accessible name is the same fixed text that is painted.
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString EngineBadge::text() {
    return QStringLiteral("归档引擎不可用");
}

// The icon at the text's size.
int EngineBadge::iconSize() const {
    return IconLibrary::sizeForText(m_style.font.pixelSize());
}

QSize EngineBadge::sizeHint() const {
    const int content =
        iconSize() + m_style.iconSpacing + QFontMetrics(m_style.font).horizontalAdvance(text());
    return {content + 2 * m_style.side, m_style.height};
}

void EngineBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    QPainterPath capsule;
    // A corner radius of half the height makes both ends fully round at any width.
    capsule.addRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    const QColor colour = m_style.colour;
    // The fill uses the colour at fillOpacity; the icon and the text use it fully opaque.
    painter.fillPath(capsule, Theme::withOpacity(colour, m_style.fillOpacity));
    const int size = iconSize();
    IconLibrary::paint(painter, QRectF(m_style.side, (height() - size) / 2.0, size, size),
                       QStringLiteral("exclamationmark.triangle.fill"), colour);
    painter.setPen(colour);
    painter.setFont(m_style.font);
    // The text starts where sizeHint's sum places it: the side padding, then the icon, then the
    // spacing.
    const int left = m_style.side + size + m_style.iconSpacing;
    painter.drawText(QRect(left, 0, width() - left, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

} // namespace vondle
