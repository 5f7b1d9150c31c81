/*
 * Paints fixed-height rows of an archive's entries: a folder or file icon, the entry path on one
 * line, a right-aligned size for files, and a divider under every row. The size is placed first,
 * from the right edge, and the path gets whatever width is left. shownPath shortens that path so
 * that very long paths stay cheap to draw.
 */
#include "ui/lists/PreviewRowDelegate.h"

#include "model/PreviewEntryModel.h"
#include "ui/theme/IconLibrary.h"

#include <QFontMetrics>
#include <QPainter>

namespace vondle {

namespace {

// Line breaks and other control characters in a stored name would start a second line or draw
// as boxes; they show as spaces.
QString singleLine(QString text) {
    for (QChar& character : text) {
        // The line and paragraph separators are not in the control category, so they are checked
        // on their own.
        if (character.category() == QChar::Other_Control || character == QChar::LineSeparator ||
            character == QChar::ParagraphSeparator)
            character = QLatin1Char(' ');
    }
    return text;
}

} // namespace

PreviewRowDelegate::PreviewRowDelegate(const RowStyle& style, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_style(style) {}

QString PreviewRowDelegate::shownPath(const QString& path, int width) const {
    const QFontMetrics metrics(m_style.nameFont);
    const QString text = singleLine(path);
    // Shaping a path of thousands of characters takes most of a millisecond, on every frame, and
    // only its start can show: a leading part that overflows on its own is cut short instead.
    for (qsizetype length = 64; length < text.size(); length *= 2) {
        // Stepping back one character when the cut would fall inside a surrogate pair keeps a
        // character outside the Basic Multilingual Plane whole.
        const QString part = text.left(text.at(length - 1).isHighSurrogate() ? length - 1 : length);
        if (metrics.horizontalAdvance(part) > width)
            return metrics.elidedText(part + QChar(0x2026), Qt::ElideRight, width);
    }
    // A path whose every tried prefix fits is elided whole.
    return metrics.elidedText(text, Qt::ElideRight, width);
}

void PreviewRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const RowStyle& style = m_style;
    painter->save();
    const QRect row = option.rect;
    const int content = style.height - style.divider;
    if (option.state & QStyle::State_Selected)
        painter->fillRect(QRect(row.left(), row.top(), row.width(), content), style.selectedFill);

    const bool directory = index.data(PreviewEntryModel::IsDirectoryRole).toBool();
    const int iconSize = style.iconSize;
    const QRectF iconBox(row.left(), row.top(), style.iconBox, content);
    IconLibrary::paint(*painter,
                       QRectF(iconBox.center().x() - iconSize / 2.0,
                              iconBox.center().y() - iconSize / 2.0, iconSize, iconSize),
                       directory ? QStringLiteral("folder.fill") : style.fileIconName,
                       directory ? style.folderIcon : style.fileIcon);

    // right() is the last pixel inside the row, so adding one gives the edge just past it.
    int pathRight = row.right() + 1;
    if (!directory) {
        const QString size = index.data(PreviewEntryModel::SizeTextRole).toString();
        const int sizeWidth = QFontMetrics(style.detailFont).horizontalAdvance(size);
        const QRect sizeBox(pathRight - sizeWidth, row.top(), sizeWidth, content);
        painter->setFont(style.detailFont);
        painter->setPen(style.detail);
        painter->drawText(sizeBox, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, size);
        // The path ends spacing pixels before the size.
        pathRight = sizeBox.left() - style.spacing;
    }

    const int pathLeft = row.left() + style.iconBox + style.spacing;
    // Clamped at zero for a row so narrow that the size takes all of it.
    const int pathWidth = std::max(0, pathRight - pathLeft);
    painter->setFont(style.nameFont);
    painter->setPen(style.name);
    painter->drawText(QRect(pathLeft, row.top(), pathWidth, content),
                      Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      shownPath(index.data(PreviewEntryModel::PathRole).toString(), pathWidth));

    // Unlike the input rows, the last row gets a divider too.
    painter->fillRect(QRect(row.left(), row.top() + content, row.width(), style.divider),
                      style.dividerColour);
    painter->restore();
}

QSize PreviewRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Width 0 leaves the row width to the view; only the height is fixed.
    return {0, m_style.height};
}

} // namespace vondle
