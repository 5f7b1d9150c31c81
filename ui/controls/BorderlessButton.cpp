#include "ui/controls/BorderlessButton.h"

#include "ui/controls/FocusRing.h"
#include "ui/theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace vondle {

namespace {

constexpr int padding = 2;

} // namespace

BorderlessButton::BorderlessButton(const QString& text, const QFont& font, const QColor& colour,
                                   QWidget* parent)
    : PaintedButton(parent)
    , m_font(font)
    , m_colour(colour) {
    setText(text);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::setRadius(*this, Theme::Focus::smallRadius);
}

QSize BorderlessButton::sizeHint() const {
    const QFontMetrics metrics(m_font);
    // A little room around the text to aim at; the focus ring is drawn outside the button.
    return {metrics.horizontalAdvance(text()) + 2 * padding, metrics.height() + 2 * padding};
}

void BorderlessButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    qreal opacity = isEnabled() ? 1.0 : Theme::Buttons::softDisabledOpacity;
    if (isDown())
        opacity *= 0.6;
    painter.setOpacity(opacity);
    painter.setPen(m_colour);
    painter.setFont(m_font);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace vondle
