/*
 * A text-only button painted by hand. Its size hint is the text's advance and line height plus 8
 * pixels each way. It draws the text centred in its own font and colour, dims it when disabled and
 * again while pressed, then passes a rounded outline to the inherited focus-ring painter.
 */
#include "BorderlessButton.h"

#include "Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vondle {

BorderlessButton::BorderlessButton(const QString& text, const QFont& font, const QColor& colour,
                                   QWidget* parent)
    : PaintedButton(parent)
    , m_font(font)
    , m_colour(colour) {
    setText(text);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BorderlessButton::sizeHint() const {
    const QFontMetrics metrics(m_font);
    return {metrics.horizontalAdvance(text()) + 8, metrics.height() + 8};
}

void BorderlessButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The factors multiply: an enabled button held down paints at 0.6, and a disabled one held
    // down at softDisabledOpacity × 0.6.
    qreal opacity = isEnabled() ? 1.0 : Theme::Buttons::softDisabledOpacity;
    if (isDown())
        opacity *= 0.6;
    painter.setOpacity(opacity);
    painter.setPen(m_colour);
    painter.setFont(m_font);
    painter.drawText(rect(), Qt::AlignCenter, text());
    // Antialiasing is switched on after the text is drawn, so it applies to the ring. The ring is
    // inset one pixel on each side, so it lies inside the widget's rect.
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ring;
    ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    paintFocusRing(painter, ring);
}

} // namespace vondle
