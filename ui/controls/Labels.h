#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace vondle::Labels {

// A text label in the window's look: the given font and colour, plain text, no frame, lines of
// the design's height.
QLabel* make(const QString& text, const QFont& font, const QColor& colour,
             QWidget* parent = nullptr);
// Changes a label's text colour.
void setColour(QLabel* label, const QColor& colour);

} // namespace vondle::Labels
