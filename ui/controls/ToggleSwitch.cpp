#include "ui/controls/ToggleSwitch.h"

#include "ui/controls/FocusRing.h"
#include "ui/theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace vondle {

namespace {

constexpr QSize switchSize{36, 20};
constexpr qreal knobInset = 2;
constexpr qreal offTrack = 0.35;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : PaintedButton(parent) {
    setCheckable(true);
    setFixedSize(switchSize);
    FocusRing::setRadius(*this, switchSize.height() / 2.0);
}

QSize ToggleSwitch::sizeHint() const {
    return switchSize;
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : Theme::Buttons::softDisabledOpacity);
    const QRectF track(rect());
    const qreal radius = track.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(track, radius, radius);
    painter.fillPath(shape, isChecked() ? Theme::color.accent
                                        : Theme::withOpacity(Theme::color.muted, offTrack));
    const qreal knob = track.height() - 2 * knobInset;
    const qreal x = isChecked() ? track.right() - knobInset - knob : track.left() + knobInset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::withOpacity(Theme::color.text, 0.12));
    painter.drawEllipse(QRectF(x, knobInset + 0.6, knob, knob));
    painter.setBrush(Theme::color.onAccent);
    painter.drawEllipse(QRectF(x, knobInset, knob, knob));
}

} // namespace vondle
