#pragma once

#include "ui/theme/Theme.h"

namespace vondle {

// How progress shows: a thin bar, or a small turning arc when the amount is unknown, in the
// accent over a track in the line colour.
struct ProgressStyle {
    QColor track = Theme::color.separator;
    QColor fill = Theme::color.accent;
    int barHeight = 6;
    int spinnerSize = 16;
    qreal spinnerLine = 2;
    int spinnerArc = 100; // degrees of the turning arc
    int spinnerStep = 30; // degrees per frame
    int spinnerFrameMs = 50;
};

} // namespace vondle
