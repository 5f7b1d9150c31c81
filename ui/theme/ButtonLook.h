#pragma once

#include <QColor>

namespace vondle {

// How a button draws in one state: its text colour, its fill, and the opacity of the whole.
struct ButtonLook {
    QColor text;
    QColor fill;
    qreal opacity = 1.0;
    qreal radius = 0;

    bool operator==(const ButtonLook&) const = default;
};

} // namespace vondle
