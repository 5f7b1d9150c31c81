#pragma once

#include <QStyledItemDelegate>

namespace vondle {

// Draws one chosen item: its icon (an orange folder or a muted document), its name on one line,
// and a remove button, on a light orange fill while the row is selected; a divider follows every
// row but the last. A click on the remove button asks for the row's removal.
class InputRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputRowDelegate)

public:
    explicit InputRowDelegate(QObject* parent = nullptr);

    // Where a row's remove button sits.
    static QRect removeButtonRect(const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

Q_SIGNALS:
    void removeRequested(const QString& path);
};

} // namespace vondle
