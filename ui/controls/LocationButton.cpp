/*
 * Paints the folder button: the text starts at the left padding and the chevron ends at the right
 * padding, and textRoom is the width between them. sizeHint asks for the full text, capped at the
 * action bar's maximum width. The painted text is elided in the middle to fit whatever width the
 * layout gives.
 */
#include "ui/controls/LocationButton.h"

#include "ui/controls/FocusRing.h"
#include "ui/theme/IconLibrary.h"
#include "ui/theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vondle {

LocationButton::LocationButton(const MenuButtonStyle& style, QWidget* parent)
    : PaintedButton(parent)
    , m_style(style) {
    setObjectName(QStringLiteral("locationButton"));
    setFixedHeight(style.height);
    setMaximumWidth(Theme::ActionBar::locationMaximumWidth);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    FocusRing::setRadius(*this, style.radius);
}

int LocationButton::textRoom() const {
    // Room is the width minus both side paddings, the gap and the chevron; e.g. 200 - 2 * 12 - 6 -
    // 10 = 160.
    return width() - 2 * m_style.side - m_style.spacing - m_style.chevronSize;
}

QString LocationButton::shownText() const {
    return QFontMetrics(m_style.font).elidedText(text(), Qt::ElideMiddle, textRoom());
}

QSize LocationButton::sizeHint() const {
    const int width = 2 * m_style.side + m_style.spacing + m_style.chevronSize +
                      QFontMetrics(m_style.font).horizontalAdvance(text()) + 1;
    return {std::min(width, Theme::ActionBar::locationMaximumWidth), m_style.height};
}

QSize LocationButton::minimumSizeHint() const {
    // The minimum keeps 40 pixels for the elided text beside the paddings and the chevron.
    return {2 * m_style.side + m_style.spacing + m_style.chevronSize + 40, m_style.height};
}

void LocationButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // While disabled, a single opacity dims the fill, the text and the chevron together.
    painter.setOpacity(isEnabled() ? 1.0 : m_style.disabledOpacity);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_style.radius, m_style.radius);
    // isDown is true only while the button is held, so the pressed fill shows just for that time.
    painter.fillPath(shape, isDown() ? m_style.pressedFill : m_style.fill);
    painter.setPen(m_style.text);
    painter.setFont(m_style.font);
    const QRect textBox(m_style.side, 0, textRoom(), height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, shownText());
    const int size = m_style.chevronSize;
    IconLibrary::paint(painter,
                       QRectF(width() - m_style.side - size, (height() - size) / 2.0, size, size),
                       QStringLiteral("chevron.down"), m_style.text);
}

} // namespace vondle
