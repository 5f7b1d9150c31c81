/*
 * A checkable button that paints its own box and text: a rounded square at the left, centred
 * vertically, then the text after the style's gap. While checked, the box takes the on fill with a
 * round-capped two-pixel tick; while unchecked, it takes the off fill with a one-pixel border. The
 * whole control fades to the disabled opacity when disabled.
 */
#include "ui/controls/CheckBox.h"

#include "ui/controls/FocusRing.h"
#include "ui/theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vondle {

CheckBox::CheckBox(const QString& text, const CheckBoxStyle& style, QWidget* parent)
    : PaintedButton(parent)
    , m_style(style) {
    setText(text);
    setAccessibleName(text);
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::setRadius(*this, Theme::Focus::smallRadius);
}

QSize CheckBox::sizeHint() const {
    const int boxSize = m_style.boxSize;
    const QFontMetrics metrics(m_style.font);
    // Width is box plus gap plus text plus 2 pixels of slack. Height is box plus 4, or the font's
    // line height if taller. For a 16-pixel box, a 6-pixel gap and 40 pixels of text, the hint is
    // 64 wide and at least 20 high.
    return {boxSize + m_style.textGap + metrics.horizontalAdvance(text()) + 2,
            std::max(boxSize + 4, metrics.height())};
}

void CheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : m_style.disabledOpacity);
    const int boxSize = m_style.boxSize;
    const int textGap = m_style.textGap;
    // The box is moved in by half a pixel and made one pixel smaller than boxSize, so the
    // one-pixel border falls on whole pixels instead of blurring across two. For boxSize 16 it
    // spans 0.5 to 15.5.
    const QRectF box(0.5, (height() - boxSize) / 2.0 + 0.5, boxSize - 1, boxSize - 1);
    QPainterPath shape;
    shape.addRoundedRect(box, m_style.boxRadius, m_style.boxRadius);
    if (isChecked()) {
        painter.fillPath(shape, m_style.onFill);
        QPen tick(m_style.check, 2);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        painter.setPen(tick);
        // The tick's three points: a start just below the centre near the left edge, the bottom of
        // the V a little further right, and the end near the top right corner.
        const QPointF points[] = {{box.left() + 3.5, box.center().y() + 0.5},
                                  {box.left() + 6.5, box.bottom() - 4},
                                  {box.right() - 3.5, box.top() + 4}};
        painter.drawPolyline(points, 3);
    } else {
        painter.fillPath(shape, m_style.offFill);
        painter.setPen(QPen(m_style.offBorder, 1));
        painter.drawPath(shape);
    }
    painter.setPen(m_style.text);
    painter.setFont(m_style.font);
    // The text gets whatever width remains after the box and the gap.
    painter.drawText(QRect(boxSize + textGap, 0, width() - boxSize - textGap, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace vondle
