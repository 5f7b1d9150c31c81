#pragma once

#include <QStyledItemDelegate>

namespace vondle {

// Draws one failed batch item in the warning colour: the "exclamationmark.circle" icon and the
// item's name on one line, the message wrapped under it, and the column's spacing after every
// item but the last. A selected item is highlighted behind its text, as selected text would be.
// Text is laid out only while an item is measured or drawn; nothing is kept per item.
class FailedJobDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FailedJobDelegate)

public:
    explicit FailedJobDelegate(QObject* parent = nullptr);

    // The height of the item at `index` (its trailing spacing included) when `width` wide.
    static int itemHeight(const QModelIndex& index, int width);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace vondle
