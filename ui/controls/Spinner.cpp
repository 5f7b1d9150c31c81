#include "ui/controls/Spinner.h"

#include "ui/theme/Theme.h"

#include <QPainter>

namespace vondle {

namespace {

constexpr int frameMs = 50;
constexpr int stepDegrees = 30;

} // namespace

Spinner::Spinner(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(Theme::Busy::spinnerSize, Theme::Busy::spinnerSize);
    setAccessibleName(QStringLiteral("正在处理"));
    m_timer.setInterval(frameMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + stepDegrees) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(Theme::color.separator, 2));
    painter.drawEllipse(ring);
    QPen arc(Theme::color.accent, 2);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    painter.drawArc(ring, -m_angle * 16, 100 * 16);
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop();
}

} // namespace vondle
