/*
 * Draws one format tile as a painted button. The constructor names the tile after its format and
 * gives the focus ring the tile's corner radius. setCompact picks the inset and minimum height,
 * and sizeHint and paintEvent both read those values. paintEvent centres a block of title over
 * subtitle vertically. Selection only swaps colours and adds a check icon, so it never changes the
 * tile's size.
 */
#include "ui/controls/FormatTile.h"

#include "ui/controls/FocusRing.h"
#include "ui/theme/IconLibrary.h"
#include "ui/theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vondle {

FormatTile::FormatTile(ArchiveFormat format, const QString& subtitle, const TileStyle& style,
                       QWidget* parent)
    : PaintedButton(parent)
    , m_format(format)
    , m_style(style)
    , m_subtitle(subtitle) {
    setText(title(format));
    setObjectName(QStringLiteral("formatTile-") + rawValue(format));
    setAccessibleName(QStringLiteral("选择 ") + title(format) + QStringLiteral(" 格式"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FocusRing::setRadius(*this, style.radius);
    // Calling setCompact here, rather than relying on m_compact's default, applies the theme's
    // non-compact minimum height from the start.
    setCompact(false);
}

void FormatTile::setSelected(bool selected) {
    // An unchanged value returns early and skips a needless repaint.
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
    // Height is the title line, the spacing, the subtitle line and the inset above and below; e.g.
    // 17 + 4 + 14 + 2 * 10 = 55, raised to the minimum height if smaller. The width of 100 is only
    // a hint, since the policy is Expanding.
    const int height = QFontMetrics(m_style.titleFont).height() + formatSpacing +
                       QFontMetrics(m_style.subtitleFont).height() + 2 * inset;
    return {100, std::max(height, formatMinimumHeight(m_compact))};
}

void FormatTile::paintEvent(QPaintEvent*) {
    using namespace Theme::Settings;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = m_style.radius;
    QPainterPath shape;
    // Insetting by half a pixel puts the 1-pixel border on pixel centres, so it is not cut off at
    // the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, m_selected ? m_style.selectedFill : m_style.fill);
    const QColor border = m_selected ? m_style.selectedBorder : m_style.border;
    // An invalid border colour in the style means the tile draws no border.
    if (border.isValid()) {
        painter.setPen(QPen(border, 1));
        painter.drawPath(shape);
    }

    // The title row spans the width; the subtitle is centred under it.
    const int inset = formatInset(m_compact);
    const QFontMetrics titleMetrics(m_style.titleFont);
    const QFontMetrics subtitleMetrics(m_style.subtitleFont);
    const int blockHeight = titleMetrics.height() + formatSpacing + subtitleMetrics.height();
    // When the widget is shorter than the block, top goes negative and the text is clipped at the
    // top and bottom.
    const int top = (height() - blockHeight) / 2;
    const QRect titleRow(inset, top, width() - 2 * inset, titleMetrics.height());
    const QColor titleColour = m_selected ? m_style.selectedTitle : m_style.title;
    painter.setPen(titleColour);
    painter.setFont(m_style.titleFont);
    painter.drawText(titleRow, Qt::AlignVCenter | Qt::AlignLeft, text());
    if (m_selected) {
        const int size = IconLibrary::sizeForText(m_style.titleFont.pixelSize());
        // right() is the row's last pixel, so the + 1 puts the icon flush with the row's right
        // edge, centred on the row vertically.
        IconLibrary::paint(
            painter,
            QRectF(titleRow.right() - size + 1, titleRow.center().y() - size / 2.0, size, size),
            QStringLiteral("checkmark.circle.fill"), titleColour);
    }
    painter.setPen(m_style.subtitle);
    painter.setFont(m_style.subtitleFont);
    // The subtitle starts one line below the title row's last pixel (bottom() + 1), after the
    // spacing.
    painter.drawText(QRect(inset, titleRow.bottom() + 1 + formatSpacing, width() - 2 * inset,
                           subtitleMetrics.height()),
                     Qt::AlignCenter, m_subtitle);
}

} // namespace vondle
