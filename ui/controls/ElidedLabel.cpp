#include "ui/controls/ElidedLabel.h"

#include "ui/theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace vondle {

ElidedLabel::ElidedLabel(const QFont& font, const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_font(font)
    , m_colour(colour) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    m_elide = mode;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

QString ElidedLabel::shownText() const {
    // Line breaks and other control characters would start a second line; they show as spaces.
    QString single = m_text;
    for (QChar& character : single) {
        if (character.category() == QChar::Other_Control || character == QChar::LineSeparator ||
            character == QChar::ParagraphSeparator)
            character = QLatin1Char(' ');
    }
    return QFontMetrics(m_font).elidedText(single, m_elide, width());
}

// The line takes the design's height: the empty top of the face's line box is left out.
int ElidedLabel::lineHeight() const {
    return QFontMetrics(m_font).height() - Theme::textTrim(m_font);
}

QSize ElidedLabel::sizeHint() const {
    return {QFontMetrics(m_font).horizontalAdvance(m_text), lineHeight()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, lineHeight()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_colour);
    painter.setFont(m_font);
    painter.drawText(rect().adjusted(0, -Theme::textTrim(m_font), 0, 0),
                     static_cast<int>(m_alignment) | Qt::TextSingleLine, shownText());
}

} // namespace vondle
