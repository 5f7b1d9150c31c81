#pragma once

#include <QColor>

namespace vondle {

// The window's fixed palette. Every view takes its colours from here; the values are the
// fractions of the design, in sRGB, fully opaque unless the name says otherwise.
class VarnholtColor {
public:
    VarnholtColor() = delete;

    static QColor paper();   // window and work-area background
    static QColor sidebar(); // sidebar panel, mascot backdrop
    static QColor surface(); // card and selected-button fills: white at 0.92
    static QColor cream();   // secondary button fill
    static QColor orange();  // accent, primary button, selection border
    static QColor ink();     // main text
    static QColor muted();   // secondary text
    static QColor line();    // borders, pressed secondary button
    static QColor warning(); // warnings

    // `colour` with its alpha multiplied by `opacity`.
    static QColor withOpacity(QColor colour, qreal opacity);
};

} // namespace vondle
