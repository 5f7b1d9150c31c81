/*
 * Paints a button from a ButtonStyle. look picks the fill, text colour, radius and opacity for the
 * current enabled and pressed state. contentWidth measures the icon, text and trailing hint as one
 * row, and both sizeHint and paintEvent build on it, so the painted row is centred in the space
 * the hint asked for. Setters that change the content call updateGeometry and update, so layouts
 * re-measure and the button repaints.
 */
#include "ui/controls/StyledButton.h"

#include "ui/controls/FocusRing.h"
#include "ui/theme/IconLibrary.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vondle {

StyledButton::StyledButton(const ButtonStyle& style, QWidget* parent)
    : PaintedButton(parent)
    , m_style(style) {
    // Hover events are off; look takes only the enabled and pressed states.
    setAttribute(Qt::WA_Hover, false);
    setMinimumHeight(style.minimumHeight);
    // The focus ring's radius comes from the look in effect at construction.
    FocusRing::setRadius(*this, look().radius);
}

void StyledButton::setIconName(const QString& name) {
    m_iconName = name;
    updateGeometry();
    update();
}

void StyledButton::setTrailingText(const QString& text) {
    m_trailingText = text;
    updateGeometry();
    update();
}

ButtonLook StyledButton::look() const {
    return m_style.look(isEnabled(), isDown());
}

int StyledButton::iconSize() const {
    // Without an icon this returns 0, so sizeHint's height falls back to the font's line height.
    return m_iconName.isEmpty() ? 0 : IconLibrary::sizeForText(m_style.font.pixelSize());
}

int StyledButton::contentWidth() const {
    int width = QFontMetrics(m_style.font).horizontalAdvance(text());
    if (!m_iconName.isEmpty())
        width += iconSize() + (text().isEmpty() ? 0 : m_style.iconSpacing);
    if (!m_trailingText.isEmpty())
        width += m_style.trailingSpacing +
                 QFontMetrics(m_style.trailingFont).horizontalAdvance(m_trailingText);
    return width;
}

QSize StyledButton::sizeHint() const {
    // The height is the taller of the text line and the icon, plus 12. A 17-pixel line with a
    // 16-pixel icon gives 29, which expandedTo then raises to the minimum height set from the
    // style.
    const int height = std::max(QFontMetrics(m_style.font).height(), iconSize()) + 12;
    return QSize(contentWidth() + 2 * m_style.padding, height).expandedTo(minimumSize());
}

QSize StyledButton::minimumSizeHint() const {
    // Matching sizeHint keeps layouts from squeezing the button below its content.
    return sizeHint();
}

void StyledButton::paintEvent(QPaintEvent*) {
    const ButtonLook current = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(current.opacity);

    const QRectF frame = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(frame, current.radius, current.radius);
    painter.fillPath(shape, current.fill);

    // The label is centred as one row: icon, text, trailing hint.
    qreal x = (width() - contentWidth()) / 2.0;
    // The row starts at half the leftover width: a 200-pixel button with 120 pixels of content
    // starts at 40. The icon and text are centred on this vertical midline.
    const qreal centreY = height() / 2.0;
    if (!m_iconName.isEmpty()) {
        const int size = iconSize();
        IconLibrary::paint(painter, QRectF(x, centreY - size / 2.0, size, size), m_iconName,
                           current.text);
        x += size + (text().isEmpty() ? 0 : m_style.iconSpacing);
    }
    painter.setPen(current.text);
    painter.setFont(m_style.font);
    const int textWidth = QFontMetrics(m_style.font).horizontalAdvance(text());
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
    x += textWidth;
    if (m_trailingText.isEmpty())
        return;
    x += m_style.trailingSpacing;
    // The hint's opacity multiplies the state's opacity, so 0.5 × 0.6 gives 0.3.
    painter.setOpacity(current.opacity * m_style.trailingOpacity);
    painter.setFont(m_style.trailingFont);
    // The hint's box runs to the right edge, so it is not clipped when the button is wider than
    // its content.
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     m_trailingText);
}

} // namespace vondle
