#pragma once

#include "ui/theme/RowStyle.h"

#include <QHash>
#include <QStyledItemDelegate>
#include <QUuid>

class QTextLayout;

namespace vondle {

// Draws one failed batch item: the style's icon and the item's name on one line, the message
// wrapped under it, and the column's spacing after every
// item but the last. A selected item is highlighted behind its text, as selected text would be.
// Text is laid out only while an item is measured or drawn. Only each item's measured height is
// kept (by id and width): every failure that arrives makes the view measure all items again, and
// a thousand text layouts per failure would add up.
class FailedJobDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FailedJobDelegate)

public:
    explicit FailedJobDelegate(const RowStyle& style = RowStyle::failedItem(),
                               QObject* parent = nullptr);

    const RowStyle& style() const { return m_style; }
    // The height of the item at `index` (its trailing spacing included) when `width` wide.
    int itemHeight(const QModelIndex& index, int width) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int contentHeight(const QModelIndex& index, int width) const;
    int nameLineHeight() const;
    // The message broken into lines at `width`.
    void layOut(QTextLayout& layout, const QString& message, int width) const;
    int messageHeight(const QString& message, int width) const;
    void fillSelection(QPainter& painter, const QRectF& rect) const;

    RowStyle m_style;
    // Content heights by item and width. The list and its container ask at two widths (with and
    // without the scroll bar), so one width alone would be measured over and over.
    mutable QHash<std::pair<QUuid, int>, int> m_heights;
};

} // namespace vondle
