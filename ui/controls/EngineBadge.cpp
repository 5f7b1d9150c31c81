#include "ui/controls/EngineBadge.h"

#include "ui/theme/IconLibrary.h"
#include "ui/theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vondle {

namespace {

QFont badgeFont() {
    return Theme::font(Theme::TextRole::Caption, Theme::Weight::Medium);
}

int iconSize() {
    return IconLibrary::sizeForText(Theme::pixelSize(Theme::TextRole::Caption));
}

} // namespace

EngineBadge::EngineBadge(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("engineBadge"));
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString EngineBadge::text() {
    return QStringLiteral("归档引擎不可用");
}

QSize EngineBadge::sizeHint() const {
    using namespace Theme::Header;
    const int content =
        iconSize() + badgeIconSpacing + QFontMetrics(badgeFont()).horizontalAdvance(text());
    return {content + 2 * badgeSide, badgeHeight};
}

void EngineBadge::paintEvent(QPaintEvent*) {
    using namespace Theme::Header;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    const QColor warning = Theme::color.warning;
    painter.fillPath(capsule, Theme::withOpacity(warning, badgeFill));
    const int size = iconSize();
    IconLibrary::paint(painter, QRectF(badgeSide, (height() - size) / 2.0, size, size),
                       QStringLiteral("exclamationmark.triangle.fill"), warning);
    painter.setPen(warning);
    painter.setFont(badgeFont());
    const int left = badgeSide + size + badgeIconSpacing;
    painter.drawText(QRect(left, 0, width() - left, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

} // namespace vondle
