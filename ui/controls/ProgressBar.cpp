/*
 * Stores a clamped fraction and paints it as a rounded fill over a rounded track. Both shapes use
 * half the bar's height as their corner radius.
 */
#include "ui/controls/ProgressBar.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vondle {

ProgressBar::ProgressBar(const ProgressStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_style(style) {
    setFixedHeight(m_style.barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("进度"));
}

void ProgressBar::setFraction(double fraction) {
    // Out-of-range values are clamped, so 1.3 becomes 1.0. An equal value then returns early
    // without a repaint.
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    // The percentage is truncated, not rounded, so 0.999 reads as 99%.
    setAccessibleDescription(QString::number(static_cast<int>(fraction * 100)) + QLatin1Char('%'));
    update();
}

QSize ProgressBar::sizeHint() const {
    return {120, m_style.barHeight};
}

void ProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    const qreal radius = track.height() / 2;
    QPainterPath trackShape;
    trackShape.addRoundedRect(track, radius, radius);
    painter.fillPath(trackShape, m_style.track);
    if (m_fraction <= 0)
        return;
    // The fill is at least as wide as the bar is tall, so a small nonzero fraction still draws a
    // full round dot. On a 200×6 bar, 0.01 gives a fill 6 wide rather than 2.
    const QRectF filled(track.left(), track.top(),
                        std::max(track.height(), track.width() * m_fraction), track.height());
    QPainterPath fillShape;
    fillShape.addRoundedRect(filled, radius, radius);
    painter.fillPath(fillShape, m_style.fill);
}

} // namespace vondle
