#include "ui/lists/InputRowDelegate.h"

#include "ui/lists/InputListModel.h"
#include "ui/theme/IconLibrary.h"
#include "ui/theme/Theme.h"

#include <QMouseEvent>
#include <QPainter>

namespace vondle {

namespace {

QFont nameFont() {
    return Theme::font(Theme::TextRole::Body, Theme::Weight::Medium);
}

} // namespace

InputRowDelegate::InputRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent) {}

QRect InputRowDelegate::removeButtonRect(const QRect& row) {
    using namespace Theme::InputCard;
    const int content = rowHeight - 1;
    return {row.right() - rowSide - removeBox + 1, row.top() + (content - removeBox) / 2, removeBox,
            removeBox};
}

void InputRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    using namespace Theme::InputCard;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const int content = rowHeight - 1;
    if (option.state & QStyle::State_Selected)
        painter->fillRect(QRect(row.left(), row.top(), row.width(), content),
                          Theme::withOpacity(Theme::color.accent, rowSelectedFill));

    const bool directory = index.data(InputListModel::IsDirectoryRole).toBool();
    const int iconSize = IconLibrary::sizeForText(rowIconSize);
    const QRectF iconBox(row.left() + rowSide, row.top(), rowIconBox, content);
    IconLibrary::paint(*painter,
                       QRectF(iconBox.center().x() - iconSize / 2.0,
                              iconBox.center().y() - iconSize / 2.0, iconSize, iconSize),
                       directory ? QStringLiteral("folder.fill") : QStringLiteral("doc.fill"),
                       directory ? Theme::color.accent : Theme::color.muted);

    const QRect remove = removeButtonRect(row);
    const int nameLeft = row.left() + rowSide + rowIconBox + rowSpacing;
    const int nameRight = remove.left() - rowSpacing;
    const QFont font = nameFont();
    painter->setFont(font);
    painter->setPen(Theme::color.text);
    const QString name = QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(),
                                                       Qt::ElideRight, nameRight - nameLeft);
    painter->drawText(QRect(nameLeft, row.top(), nameRight - nameLeft, content),
                      Qt::AlignVCenter | Qt::AlignLeft, name);

    IconLibrary::paint(*painter, QRectF(remove).adjusted(8, 8, -8, -8),
                       QStringLiteral("xmark.circle.fill"),
                       Theme::withOpacity(Theme::color.muted, removeOpacity));

    const bool last = index.row() == index.model()->rowCount() - 1;
    if (!last)
        painter->fillRect(QRect(row.left(), row.top() + content, row.width(), 1),
                          Theme::color.separator);
    painter->restore();
}

QSize InputRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {0, Theme::InputCard::rowHeight};
}

bool InputRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton ||
        !removeButtonRect(option.rect).contains(mouse->position().toPoint()))
        return false;
    Q_EMIT removeRequested(index.data(InputListModel::PathRole).toString());
    return true;
}

} // namespace vondle
