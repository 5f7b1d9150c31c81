#include "ui/controls/TextLabel.h"

#include "ui/theme/Theme.h"

#include <QEvent>

namespace vondle {

TextLabel::TextLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent) {
    // Safe-area margins would be merged in as a floor of zero, undoing the negative top margin.
    setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, false);
    fitLineHeight();
}

void TextLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitLineHeight();
}

// The room trimmed off lies outside the label: the text is still laid out in its full line
// box, whose empty top is cut away.
void TextLabel::fitLineHeight() {
    QMargins margins = contentsMargins();
    margins.setTop(-Theme::textTrim(font()));
    setContentsMargins(margins);
}

} // namespace vondle
