#include "ui/controls/CheckBox.h"

#include "ui/controls/FocusRing.h"
#include "ui/theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vondle {

namespace {

constexpr int boxSize = 16;
constexpr int textGap = 8;

} // namespace

CheckBox::CheckBox(const QString& text, const QFont& font, QWidget* parent)
    : PaintedButton(parent)
    , m_font(font) {
    setText(text);
    setAccessibleName(text);
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::setRadius(*this, Theme::Focus::smallRadius);
}

QSize CheckBox::sizeHint() const {
    const QFontMetrics metrics(m_font);
    return {boxSize + textGap + metrics.horizontalAdvance(text()) + 2,
            std::max(boxSize + 4, metrics.height())};
}

void CheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : Theme::Buttons::softDisabledOpacity);
    const QRectF box(0.5, (height() - boxSize) / 2.0 + 0.5, boxSize - 1, boxSize - 1);
    QPainterPath shape;
    shape.addRoundedRect(box, 4, 4);
    if (isChecked()) {
        painter.fillPath(shape, Theme::color.accent);
        QPen tick(Theme::color.onAccent, 2);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        painter.setPen(tick);
        const QPointF points[] = {{box.left() + 3.5, box.center().y() + 0.5},
                                  {box.left() + 6.5, box.bottom() - 4},
                                  {box.right() - 3.5, box.top() + 4}};
        painter.drawPolyline(points, 3);
    } else {
        painter.fillPath(shape, Theme::color.panel);
        painter.setPen(QPen(Theme::withOpacity(Theme::color.muted, 0.6), 1));
        painter.drawPath(shape);
    }
    painter.setPen(Theme::color.text);
    painter.setFont(m_font);
    painter.drawText(QRect(boxSize + textGap, 0, width() - boxSize - textGap, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace vondle
