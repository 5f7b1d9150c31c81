/*
 * Paints a mode choice: a rounded fill with a border, an icon at the left padding and the title
 * after it. Selection switches the colours and the title font, and everything is dimmed while the
 * button is disabled.
 */
#include "ui/controls/ModeButton.h"

#include "ui/controls/FocusRing.h"
#include "ui/theme/IconLibrary.h"
#include "ui/theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vondle {

ModeButton::ModeButton(WorkMode mode, const QString& title, const QString& iconName,
                       const ModeButtonStyle& style, QWidget* parent)
    : PaintedButton(parent)
    , m_mode(mode)
    , m_style(style)
    , m_iconName(iconName) {
    setText(title);
    setAccessibleName(title);
    setObjectName(QStringLiteral("modeButton-") + rawValue(mode));
    setMinimumHeight(style.minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FocusRing::setRadius(*this, style.radius);
}

void ModeButton::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

qreal ModeButton::paintOpacity() const {
    return isEnabled() ? 1.0 : m_style.disabledOpacity;
}

const QFont& ModeButton::titleFont() const {
    // sizeHint measures with this same font, so the hinted width follows the selection state.
    return m_selected ? m_style.selectedFont : m_style.font;
}

int ModeButton::iconSize() const {
    // The icon's size comes from the unselected font, so the icon keeps its size when selection
    // changes the font.
    return IconLibrary::sizeForText(m_style.font.pixelSize());
}

QSize ModeButton::sizeHint() const {
    // The width is both paddings, the icon, the gap and the title; e.g. 2 * 12 + 16 + 6 + 60 =
    // 106.
    const int width = 2 * m_style.side + iconSize() + m_style.iconSpacing +
                      QFontMetrics(titleFont()).horizontalAdvance(text());
    return {width, m_style.minimumHeight};
}

void ModeButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());

    // Insetting by half a pixel keeps the 1-pixel border on pixel centres and inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, m_style.radius, m_style.radius);
    painter.fillPath(shape, m_selected ? m_style.selectedFill : m_style.fill);
    painter.setPen(QPen(m_selected ? m_style.selectedBorder : m_style.border, 1));
    painter.drawPath(shape);

    const QColor textColour = m_selected ? m_style.selectedText : m_style.text;
    const int icon = iconSize();
    const int side = m_style.side;
    const qreal centreY = height() / 2.0;
    IconLibrary::paint(painter, QRectF(side, centreY - icon / 2.0, icon, icon), m_iconName,
                       textColour);
    painter.setPen(textColour);
    painter.setFont(titleFont());
    const qreal textLeft = side + icon + m_style.iconSpacing;
    // The text box ends at the right padding, so a long title is clipped there rather than elided.
    painter.drawText(QRectF(textLeft, 0, width() - textLeft - side, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace vondle
