/*
 * Paints fixed-height rows for the chosen inputs. A left-button release on a row's remove button
 * becomes removeRequested with that row's path. removeButtonRect is the only source of the
 * button's position and serves both drawing and hit testing, so the two cannot drift apart. Each
 * row is style.height tall: its content area, then a divider strip of style.divider pixels.
 */
#include "ui/lists/InputRowDelegate.h"

#include "ui/lists/InputListModel.h"
#include "ui/theme/IconLibrary.h"

#include <QMouseEvent>
#include <QPainter>

namespace vondle {

InputRowDelegate::InputRowDelegate(const RowStyle& style, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_style(style) {}

QRect InputRowDelegate::removeButtonRect(const QRect& row) const {
    const int content = m_style.height - m_style.divider;
    const int box = m_style.removeBox;
    // With height 44, divider 1 and removeBox 32, the content is 43, the box starts 5 pixels down
    // ((43 − 32) / 2), and its right edge sits style.side pixels inside the row's right edge.
    return {row.right() - m_style.side - box + 1, row.top() + (content - box) / 2, box, box};
}

void InputRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const RowStyle& style = m_style;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const int content = style.height - style.divider;
    // The fill covers the content only and leaves the divider strip its own colour.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(QRect(row.left(), row.top(), row.width(), content), style.selectedFill);

    const bool directory = index.data(InputListModel::IsDirectoryRole).toBool();
    const int iconSize = style.iconSize;
    // The icon is centred in an iconBox-wide column that starts after the side margin.
    const QRectF iconBox(row.left() + style.side, row.top(), style.iconBox, content);
    IconLibrary::paint(*painter,
                       QRectF(iconBox.center().x() - iconSize / 2.0,
                              iconBox.center().y() - iconSize / 2.0, iconSize, iconSize),
                       directory ? QStringLiteral("folder.fill") : style.fileIconName,
                       directory ? style.folderIcon : style.fileIcon);

    const QRect remove = removeButtonRect(row);
    const int nameLeft = row.left() + style.side + style.iconBox + style.spacing;
    // The name stops spacing pixels short of the remove button.
    const int nameRight = remove.left() - style.spacing;
    painter->setFont(style.nameFont);
    painter->setPen(style.name);
    const QString name = QFontMetrics(style.nameFont)
                             .elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                         nameRight - nameLeft);
    painter->drawText(QRect(nameLeft, row.top(), nameRight - nameLeft, content),
                      Qt::AlignVCenter | Qt::AlignLeft, name);

    // The glyph is inset 8 pixels inside the button box, so the clickable area is larger than what
    // is drawn.
    IconLibrary::paint(*painter, QRectF(remove).adjusted(8, 8, -8, -8),
                       QStringLiteral("xmark.circle.fill"), style.removeTint);

    const bool last = index.row() == index.model()->rowCount() - 1;
    // The last row has no divider under it.
    if (!last)
        painter->fillRect(QRect(row.left(), row.top() + content, row.width(), style.divider),
                          style.dividerColour);
    painter->restore();
}

QSize InputRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Width 0 leaves the row width to the view; only the height is fixed.
    return {0, m_style.height};
}

bool InputRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Only the release is handled here. A press returns false and goes on to the view.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton ||
        !removeButtonRect(option.rect).contains(mouse->position().toPoint()))
        return false;
    // Returning true consumes the release, so the view does no more with it.
    Q_EMIT removeRequested(index.data(InputListModel::PathRole).toString());
    return true;
}

} // namespace vondle
