/*
 * A text-only push button painted by hand. Its size is the text's advance and line height plus the
 * style's padding on every side. The paint pass draws the text centred at full opacity, or at the
 * style's disabled opacity when disabled, multiplied by the pressed opacity while the button is
 * held down.
 */
#include "ui/controls/BorderlessButton.h"

#include "ui/controls/FocusRing.h"
#include "ui/theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace vondle {

BorderlessButton::BorderlessButton(const QString& text, const TextButtonStyle& style,
                                   QWidget* parent)
    : PaintedButton(parent)
    , m_style(style) {
    setText(text);
    setAccessibleName(text);
    // A fixed policy keeps the button at exactly its hint, so layouts never stretch the text's
    // clickable area.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::setRadius(*this, Theme::Focus::smallRadius);
}

QSize BorderlessButton::sizeHint() const {
    const QFontMetrics metrics(m_style.font);
    const int padding = m_style.padding;
    // A little room around the text to aim at; the focus ring is drawn outside the button.
    return {metrics.horizontalAdvance(text()) + 2 * padding, metrics.height() + 2 * padding};
}

void BorderlessButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The factors multiply: for example, an enabled button held down with a pressedOpacity of 0.6
    // paints at 0.6.
    qreal opacity = isEnabled() ? 1.0 : m_style.disabledOpacity;
    if (isDown())
        opacity *= m_style.pressedOpacity;
    painter.setOpacity(opacity);
    painter.setPen(m_style.colour);
    painter.setFont(m_style.font);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace vondle
