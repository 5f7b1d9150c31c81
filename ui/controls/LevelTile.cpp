#include "ui/controls/LevelTile.h"

#include "ui/controls/FocusRing.h"
#include "ui/theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vondle {

namespace {

QFont levelFont() {
    return Theme::font(Theme::TextRole::Body, Theme::Weight::Semibold);
}

} // namespace

LevelTile::LevelTile(const QString& title, qint64 level, QWidget* parent)
    : PaintedButton(parent)
    , m_level(level) {
    setText(title);
    setObjectName(QStringLiteral("levelTile-") + QString::number(level));
    setAccessibleName(QStringLiteral("压缩程度") + title);
    setMinimumHeight(Theme::Settings::levelMinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FocusRing::setRadius(*this, Theme::Settings::levelRadius);
}

void LevelTile::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QSize LevelTile::sizeHint() const {
    return {QFontMetrics(levelFont()).horizontalAdvance(text()) + 16,
            Theme::Settings::levelMinimumHeight};
}

void LevelTile::paintEvent(QPaintEvent*) {
    using namespace Theme::Settings;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), levelRadius, levelRadius);
    painter.fillPath(shape, m_selected ? Theme::withOpacity(Theme::color.accent, levelSelectedFill)
                                       : Theme::withOpacity(Theme::color.softFill, levelIdleFill));
    painter.setPen(m_selected ? Theme::color.accent : Theme::color.text);
    painter.setFont(levelFont());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace vondle
