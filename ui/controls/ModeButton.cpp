#include "ui/controls/ModeButton.h"

#include "ui/controls/FocusRing.h"
#include "ui/theme/IconLibrary.h"
#include "ui/theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vondle {

ModeButton::ModeButton(WorkMode mode, const QString& title, const QString& iconName,
                       QWidget* parent)
    : PaintedButton(parent)
    , m_mode(mode)
    , m_iconName(iconName) {
    setText(title);
    setAccessibleName(title);
    setObjectName(QStringLiteral("modeButton-") + rawValue(mode));
    setMinimumHeight(Theme::ModeButton::minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FocusRing::setRadius(*this, Theme::ModeButton::radius);
}

void ModeButton::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

qreal ModeButton::paintOpacity() const {
    return isEnabled() ? 1.0 : Theme::ModeButton::disabledOpacity;
}

QFont ModeButton::titleFont() const {
    return Theme::font(Theme::TextRole::Heading,
                       m_selected ? Theme::Weight::Semibold : Theme::Weight::Regular);
}

QSize ModeButton::sizeHint() const {
    using namespace Theme::ModeButton;
    const int iconSize = IconLibrary::sizeForText(Theme::pixelSize(Theme::TextRole::Heading));
    const int width =
        2 * side + iconSize + iconSpacing + QFontMetrics(titleFont()).horizontalAdvance(text());
    return {width, Theme::ModeButton::minimumHeight};
}

void ModeButton::paintEvent(QPaintEvent*) {
    using namespace Theme::ModeButton;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());

    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, radius, radius);
    const QColor surface = Theme::color.surface;
    painter.fillPath(shape, m_selected ? surface : Theme::withOpacity(surface, unselectedFill));
    const QColor border = m_selected ? Theme::color.accent : Theme::color.panel;
    painter.setPen(QPen(Theme::withOpacity(border, borderOpacity), 1));
    painter.drawPath(shape);

    const QColor textColour = m_selected ? Theme::color.text : Theme::color.muted;
    const int iconSize = IconLibrary::sizeForText(Theme::pixelSize(Theme::TextRole::Heading));
    const qreal centreY = height() / 2.0;
    IconLibrary::paint(painter, QRectF(side, centreY - iconSize / 2.0, iconSize, iconSize),
                       m_iconName, textColour);
    painter.setPen(textColour);
    painter.setFont(titleFont());
    const qreal textLeft = side + iconSize + iconSpacing;
    painter.drawText(QRectF(textLeft, 0, width() - textLeft - side, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace vondle
