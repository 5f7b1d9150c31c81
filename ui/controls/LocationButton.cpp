#include "ui/controls/LocationButton.h"

#include "ui/controls/FocusRing.h"
#include "ui/theme/IconLibrary.h"
#include "ui/theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vondle {

namespace {

QFont locationFont() {
    return Theme::font(Theme::TextRole::Caption, Theme::Weight::Medium);
}

int chevronSize() {
    return IconLibrary::sizeForText(Theme::pixelSize(Theme::TextRole::Caption));
}

} // namespace

LocationButton::LocationButton(QWidget* parent)
    : PaintedButton(parent) {
    setObjectName(QStringLiteral("locationButton"));
    setFixedHeight(Theme::ActionBar::locationHeight);
    setMaximumWidth(Theme::ActionBar::locationMaximumWidth);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    FocusRing::setRadius(*this, Theme::ActionBar::locationRadius);
}

int LocationButton::textRoom() const {
    using namespace Theme::ActionBar;
    return width() - 2 * locationSide - locationSpacing - chevronSize();
}

QString LocationButton::shownText() const {
    return QFontMetrics(locationFont()).elidedText(text(), Qt::ElideMiddle, textRoom());
}

QSize LocationButton::sizeHint() const {
    using namespace Theme::ActionBar;
    const int width = 2 * locationSide + locationSpacing + chevronSize() +
                      QFontMetrics(locationFont()).horizontalAdvance(text()) + 1;
    return {std::min(width, locationMaximumWidth), locationHeight};
}

QSize LocationButton::minimumSizeHint() const {
    using namespace Theme::ActionBar;
    return {2 * locationSide + locationSpacing + chevronSize() + 40, locationHeight};
}

void LocationButton::paintEvent(QPaintEvent*) {
    using namespace Theme::ActionBar;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal opacity = isEnabled() ? 1.0 : Theme::Buttons::softDisabledOpacity;
    painter.setOpacity(opacity);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), locationRadius, locationRadius);
    painter.fillPath(shape, isDown() ? Theme::color.separator : Theme::color.softFill);
    const QColor ink = Theme::color.text;
    painter.setPen(ink);
    painter.setFont(locationFont());
    const QRect textBox(locationSide, 0, textRoom(), height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, shownText());
    const int size = chevronSize();
    IconLibrary::paint(painter,
                       QRectF(width() - locationSide - size, (height() - size) / 2.0, size, size),
                       QStringLiteral("chevron.down"), ink);
}

} // namespace vondle
