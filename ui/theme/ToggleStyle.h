#pragma once

#include "ui/theme/Theme.h"

#include <QSize>

namespace vondle {

// How an on/off switch looks: a capsule, muted while off and in the accent while on, with a
// white knob that casts a faint shadow.
struct ToggleStyle {
    QSize size{36, 20};
    qreal knobInset = 2;
    QColor offTrack = Theme::withOpacity(Theme::color.muted, 0.35);
    QColor onTrack = Theme::color.accent;
    QColor knob = Theme::color.onAccent;
    QColor knobShadow = Theme::withOpacity(Theme::color.text, 0.12);
    qreal disabledOpacity = Theme::Buttons::softDisabledOpacity;
};

} // namespace vondle
