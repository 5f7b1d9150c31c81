#include "ui/controls/StyledButton.h"

#include "ui/controls/FocusRing.h"
#include "ui/theme/IconLibrary.h"
#include "ui/theme/OrangeButtonStyle.h"
#include "ui/theme/SoftButtonStyle.h"
#include "ui/theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vondle {

StyledButton::StyledButton(Kind kind, QWidget* parent)
    : PaintedButton(parent)
    , m_kind(kind)
    , m_textFont(Theme::font(Theme::TextRole::Body))
    , m_spacing(Theme::Buttons::iconSpacing)
    , m_padding(kind == Kind::Soft ? Theme::Buttons::softSide : 0) {
    setAttribute(Qt::WA_Hover, false);
    if (kind == Kind::Soft)
        setMinimumHeight(Theme::Buttons::softMinimumHeight);
    FocusRing::setRadius(*this, look().radius);
}

void StyledButton::setIconName(const QString& name) {
    m_iconName = name;
    updateGeometry();
    update();
}

void StyledButton::setTextFont(const QFont& font) {
    m_textFont = font;
    updateGeometry();
    update();
}

void StyledButton::setTrailingText(const QString& text, const QFont& font, qreal opacity,
                                   int spacing) {
    m_trailingText = text;
    m_trailingSpacing = spacing;
    m_trailingFont = font;
    m_trailingOpacity = opacity;
    updateGeometry();
    update();
}

void StyledButton::setSpacing(int spacing) {
    m_spacing = spacing;
    updateGeometry();
}

void StyledButton::setHorizontalPadding(int padding) {
    m_padding = padding;
    updateGeometry();
}

ButtonLook StyledButton::look() const {
    const bool pressed = isDown();
    return m_kind == Kind::Orange ? OrangeButtonStyle::look(isEnabled(), pressed)
                                  : SoftButtonStyle::look(isEnabled(), pressed);
}

int StyledButton::iconSize() const {
    return m_iconName.isEmpty() ? 0 : IconLibrary::sizeForText(m_textFont.pixelSize());
}

int StyledButton::contentWidth() const {
    int width = QFontMetrics(m_textFont).horizontalAdvance(text());
    if (!m_iconName.isEmpty())
        width += iconSize() + (text().isEmpty() ? 0 : m_spacing);
    if (!m_trailingText.isEmpty())
        width += m_trailingSpacing + QFontMetrics(m_trailingFont).horizontalAdvance(m_trailingText);
    return width;
}

QSize StyledButton::sizeHint() const {
    const int height = std::max(QFontMetrics(m_textFont).height(), iconSize()) + 12;
    return QSize(contentWidth() + 2 * m_padding, height).expandedTo(minimumSize());
}

QSize StyledButton::minimumSizeHint() const {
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
    const qreal centreY = height() / 2.0;
    if (!m_iconName.isEmpty()) {
        const int size = iconSize();
        IconLibrary::paint(painter, QRectF(x, centreY - size / 2.0, size, size), m_iconName,
                           current.text);
        x += size + (text().isEmpty() ? 0 : m_spacing);
    }
    painter.setPen(current.text);
    painter.setFont(m_textFont);
    const int textWidth = QFontMetrics(m_textFont).horizontalAdvance(text());
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
    x += textWidth;
    if (m_trailingText.isEmpty())
        return;
    x += m_trailingSpacing;
    painter.setOpacity(current.opacity * m_trailingOpacity);
    painter.setFont(m_trailingFont);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     m_trailingText);
}

} // namespace vondle
