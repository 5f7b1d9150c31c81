#pragma once

#include "ui/theme/RowStyle.h"

#include <QStyledItemDelegate>

namespace vondle {

// Draws one entry of an archive listing: a folder or a document in a narrow box,
// the whole path on one line cut short with an ellipsis, the size at the trailing edge for files
// only, and a divider under every row, the last included; a chosen row on the selection's fill.
// However long or odd the path, it never pushes the size out of the row.
class PreviewRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewRowDelegate)

public:
    explicit PreviewRowDelegate(const RowStyle& style = RowStyle::preview(),
                                QObject* parent = nullptr);

    const RowStyle& style() const { return m_style; }

    // The path as drawn in `width` pixels of the path font: on one line, cut short when needed.
    QString shownPath(const QString& path, int width) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    RowStyle m_style;
};

} // namespace vondle
