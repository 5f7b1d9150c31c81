#include "ui/controls/FormatTile.h"

#include "ui/controls/FocusRing.h"
#include "ui/theme/IconLibrary.h"
#include "ui/theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vondle {

namespace {

QFont titleFont() {
    return Theme::roundedFont(Theme::TextRole::Heading);
}

QFont subtitleFont() {
    return Theme::font(Theme::TextRole::Small);
}

} // namespace

FormatTile::FormatTile(ArchiveFormat format, const QString& subtitle, QWidget* parent)
    : PaintedButton(parent)
    , m_format(format)
    , m_subtitle(subtitle) {
    setText(title(format));
    setObjectName(QStringLiteral("formatTile-") + rawValue(format));
    setAccessibleName(QStringLiteral("选择 ") + title(format) + QStringLiteral(" 格式"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FocusRing::setRadius(*this, Theme::Settings::formatRadius);
    setCompact(false);
}

void FormatTile::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void FormatTile::setCompact(bool compact) {
    m_compact = compact;
    setMinimumHeight(Theme::Settings::formatMinimumHeight(compact));
    updateGeometry();
    update();
}

QSize FormatTile::sizeHint() const {
    using namespace Theme::Settings;
    const int inset = formatInset(m_compact);
    const int height = QFontMetrics(titleFont()).height() + formatSpacing +
                       QFontMetrics(subtitleFont()).height() + 2 * inset;
    return {100, std::max(height, formatMinimumHeight(m_compact))};
}

void FormatTile::paintEvent(QPaintEvent*) {
    using namespace Theme::Settings;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor orange = Theme::color.accent;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), formatRadius, formatRadius);
    painter.fillPath(shape, m_selected ? Theme::withOpacity(orange, formatSelectedFill)
                                       : Theme::withOpacity(Theme::color.softFill, formatIdleFill));
    painter.setPen(QPen(m_selected ? Theme::withOpacity(orange, formatSelectedBorder)
                                   : Theme::withOpacity(Theme::color.separator, formatIdleBorder),
                        1));
    painter.drawPath(shape);

    // The title row spans the width; the subtitle is centred under it.
    const int inset = formatInset(m_compact);
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics subtitleMetrics(subtitleFont());
    const int blockHeight = titleMetrics.height() + formatSpacing + subtitleMetrics.height();
    const int top = (height() - blockHeight) / 2;
    const QRect titleRow(inset, top, width() - 2 * inset, titleMetrics.height());
    const QColor titleColour = m_selected ? orange : Theme::color.text;
    painter.setPen(titleColour);
    painter.setFont(titleFont());
    painter.drawText(titleRow, Qt::AlignVCenter | Qt::AlignLeft, text());
    if (m_selected) {
        const int size = IconLibrary::sizeForText(Theme::pixelSize(Theme::TextRole::Heading));
        IconLibrary::paint(
            painter,
            QRectF(titleRow.right() - size + 1, titleRow.center().y() - size / 2.0, size, size),
            QStringLiteral("checkmark.circle.fill"), orange);
    }
    painter.setPen(Theme::color.muted);
    painter.setFont(subtitleFont());
    painter.drawText(QRect(inset, titleRow.bottom() + 1 + formatSpacing, width() - 2 * inset,
                           subtitleMetrics.height()),
                     Qt::AlignCenter, m_subtitle);
}

} // namespace vondle
