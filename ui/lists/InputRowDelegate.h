#pragma once

#include "ui/theme/RowStyle.h"

#include <QStyledItemDelegate>

namespace vondle {

// Draws one chosen item: its icon (a folder or a document), its name on one line, and a remove
// button, on the selection's fill while the row is selected; a divider follows every row but the
// last. A click on the remove button asks for the row's removal.
class InputRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputRowDelegate)

public:
    explicit InputRowDelegate(const RowStyle& style = RowStyle::input(), QObject* parent = nullptr);

    const RowStyle& style() const { return m_style; }
    // Where a row's remove button sits.
    QRect removeButtonRect(const QRect& row) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

Q_SIGNALS:
    void removeRequested(const QString& path);

private:
    RowStyle m_style;
};

} // namespace vondle
