/*
 * Builds plain-text labels in a given font and colour, setting the colour through the label's
 * palette.
 */
#include "ui/controls/Labels.h"

#include "ui/controls/TextLabel.h"

#include <QPalette>

namespace vondle::Labels {

QLabel* make(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new TextLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setColour(label, colour);
    return label;
}

void setColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    // Both the WindowText and Text roles are set, so the colour applies whichever of the two the
    // style uses for the label.
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    label->setPalette(palette);
}

} // namespace vondle::Labels
