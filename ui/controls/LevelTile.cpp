/*
 * Paints a compression-level tile as a rounded fill with its title centred on it. The level number
 * is stored for callers and appears in the object name. Selection only swaps the fill and title
 * colours.
 */
#include "ui/controls/LevelTile.h"

#include "ui/controls/FocusRing.h"
#include "ui/theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vondle {

LevelTile::LevelTile(const QString& title, qint64 level, const TileStyle& style, QWidget* parent)
    : PaintedButton(parent)
    , m_level(level)
    , m_style(style) {
    setText(title);
    // The object name carries the level, e.g. level 5 gives "levelTile-5".
    setObjectName(QStringLiteral("levelTile-") + QString::number(level));
    setAccessibleName(QStringLiteral("压缩程度") + title);
    setMinimumHeight(Theme::Settings::levelMinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FocusRing::setRadius(*this, style.radius);
}

void LevelTile::setSelected(bool selected) {
    // An unchanged value returns early and skips a needless repaint.
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QSize LevelTile::sizeHint() const {
    // The width is the title's advance plus 16 pixels of padding in total; the height is always
    // the theme's minimum.
    return {QFontMetrics(m_style.titleFont).horizontalAdvance(text()) + 16,
            Theme::Settings::levelMinimumHeight};
}

void LevelTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_style.radius, m_style.radius);
    painter.fillPath(shape, m_selected ? m_style.selectedFill : m_style.fill);
    painter.setPen(m_selected ? m_style.selectedTitle : m_style.title);
    painter.setFont(m_style.titleFont);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace vondle
