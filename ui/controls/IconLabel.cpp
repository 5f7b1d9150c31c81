/*
 * Paints an icon in a box at the left and one line of text after it, both in the same colour.
 * sizeHint and minimumSizeHint derive from the font, the icon box and the spacing. The setters
 * call updateGeometry so layouts ask for the hints again.
 */
#include "ui/controls/IconLabel.h"

#include "ui/theme/IconLibrary.h"

#include <QFontMetrics>
#include <QPainter>

namespace vondle {

IconLabel::IconLabel(const QString& iconName, const QString& text, const QFont& font,
                     const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_iconName(iconName)
    , m_text(text)
    , m_font(font)
    , m_colour(colour) {
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void IconLabel::setText(const QString& text) {
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void IconLabel::setSpacing(int spacing) {
    m_spacing = spacing;
    updateGeometry();
}

void IconLabel::setIconBox(int width) {
    m_iconBox = width;
    updateGeometry();
}

void IconLabel::setElideMode(Qt::TextElideMode mode) {
    m_elide = mode;
    // Once an elide mode is set, the Ignored horizontal policy lets layouts make the label
    // narrower than its text.
    if (mode != Qt::ElideNone)
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    update();
}

int IconLabel::iconSize() const {
    return IconLibrary::sizeForText(m_font.pixelSize());
}

int IconLabel::iconBox() const {
    // The box never shrinks below the icon itself, so the default of 0 means exactly the icon's
    // width.
    return std::max(m_iconBox, iconSize());
}

QSize IconLabel::sizeHint() const {
    const QFontMetrics metrics(m_font);
    return {iconBox() + m_spacing + metrics.horizontalAdvance(m_text),
            std::max(metrics.height(), iconSize())};
}

QSize IconLabel::minimumSizeHint() const {
    if (m_elide == Qt::ElideNone)
        return sizeHint();
    // With eliding, the minimum width keeps only the icon box and the spacing, leaving the text to
    // shrink to an ellipsis.
    return {iconBox() + m_spacing, sizeHint().height()};
}

void IconLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int size = iconSize();
    const int box = iconBox();
    // The icon is centred horizontally in its box and vertically in the widget.
    IconLibrary::paint(painter, QRectF((box - size) / 2.0, (height() - size) / 2.0, size, size),
                       m_iconName, m_colour);
    painter.setPen(m_colour);
    painter.setFont(m_font);
    const int left = box + m_spacing;
    // The text gets whatever width is left after the box and spacing; without an elide mode the
    // full text is drawn and simply clipped.
    const QString shown = QFontMetrics(m_font).elidedText(m_text, m_elide, width() - left);
    painter.drawText(QRect(left, 0, width() - left, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     m_elide == Qt::ElideNone ? m_text : shown);
}

} // namespace vondle
