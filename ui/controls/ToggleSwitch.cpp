/*
 * Paints a checkable button as a capsule. The track colour follows the checked state, a round knob
 * sits at the left or right end, and the whole switch fades while disabled.
 */
#include "ui/controls/ToggleSwitch.h"

#include "ui/controls/FocusRing.h"
#include "ui/theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace vondle {

ToggleSwitch::ToggleSwitch(const ToggleStyle& style, QWidget* parent)
    : PaintedButton(parent)
    , m_style(style) {
    setCheckable(true);
    setFixedSize(style.size);
    // A ring radius of half the height matches the capsule's rounded ends.
    FocusRing::setRadius(*this, style.size.height() / 2.0);
}

QSize ToggleSwitch::sizeHint() const {
    return m_style.size;
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : m_style.disabledOpacity);
    const QRectF track(rect());
    const qreal radius = track.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(track, radius, radius);
    painter.fillPath(shape, isChecked() ? m_style.onTrack : m_style.offTrack);
    const qreal knobInset = m_style.knobInset;
    // The knob is a circle inset on every side, so a height of 24 with an inset of 2 gives a
    // 20-pixel knob.
    const qreal knob = track.height() - 2 * knobInset;
    // When on, the knob's right edge sits one inset from the track's right. When off, its left
    // edge sits one inset from the left.
    const qreal x = isChecked() ? track.right() - knobInset - knob : track.left() + knobInset;
    painter.setPen(Qt::NoPen);
    // A copy drawn 0.6 pixels lower in knobShadow goes first and peeks out under the knob as its
    // shadow.
    painter.setBrush(m_style.knobShadow);
    painter.drawEllipse(QRectF(x, knobInset + 0.6, knob, knob));
    painter.setBrush(m_style.knob);
    painter.drawEllipse(QRectF(x, knobInset, knob, knob));
}

} // namespace vondle
