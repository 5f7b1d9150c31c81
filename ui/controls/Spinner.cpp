/*
 * Draws a full track ring with a rotating arc over it. A timer that runs only while the spinner is
 * shown advances m_angle and repaints.
 */
#include "ui/controls/Spinner.h"

#include <QPainter>

namespace vondle {

Spinner::Spinner(const ProgressStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_style(style) {
    setFixedSize(m_style.spinnerSize, m_style.spinnerSize);
    setAccessibleName(QStringLiteral("正在处理"));
    m_timer.setInterval(m_style.spinnerFrameMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The modulo keeps the angle within 0–359, so 350 with a step of 30 becomes 20.
        m_angle = (m_angle + m_style.spinnerStep) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = m_style.spinnerLine;
    // The ring is inset by a full line width so the pen's stroke stays inside the widget.
    const QRectF ring = QRectF(rect()).adjusted(line, line, -line, -line);
    painter.setPen(QPen(m_style.track, line));
    painter.drawEllipse(ring);
    QPen arc(m_style.fill, line);
    arc.setCapStyle(Qt::RoundCap);
    // The start angle is negated because Qt counts angles counter-clockwise, so the arc turns
    // clockwise as m_angle grows.
    painter.setPen(arc);
    // Qt measures arcs in sixteenths of a degree.
    painter.drawArc(ring, -m_angle * 16, m_style.spinnerArc * 16);
}

// The timer starts here and stops in hideEvent, so a hidden spinner receives no ticks.
void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop();
}

} // namespace vondle
