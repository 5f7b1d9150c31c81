/*
 * Returns each palette entry as a new QColor built from sRGB fractions, and scales a colour's
 * alpha to make translucent variants.
 */
#include "ui/theme/VarnholtColor.h"

namespace vondle {

QColor VarnholtColor::paper() {
    return QColor::fromRgbF(1.0f, 0.976f, 0.945f);
}

QColor VarnholtColor::sidebar() {
    return QColor::fromRgbF(1.0f, 0.941f, 0.882f);
}

QColor VarnholtColor::surface() {
    // surface is the only entry built with an alpha below 1.
    return QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.92f);
}

QColor VarnholtColor::cream() {
    return QColor::fromRgbF(1.0f, 0.957f, 0.89f);
}

QColor VarnholtColor::orange() {
    return QColor::fromRgbF(0.976f, 0.451f, 0.196f);
}

QColor VarnholtColor::ink() {
    return QColor::fromRgbF(0.329f, 0.231f, 0.188f);
}

QColor VarnholtColor::muted() {
    return QColor::fromRgbF(0.553f, 0.459f, 0.404f);
}

QColor VarnholtColor::line() {
    return QColor::fromRgbF(0.933f, 0.863f, 0.804f);
}

QColor VarnholtColor::warning() {
    return QColor::fromRgbF(0.7f, 0.34f, 0.08f);
}

QColor VarnholtColor::withOpacity(QColor colour, qreal opacity) {
    // colour arrives by value, so the caller's colour is untouched. For example, surface at 0.5
    // gives an alpha of 0.46. The product is narrowed to float for setAlphaF.
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

} // namespace vondle
