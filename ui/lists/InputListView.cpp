#include "ui/lists/InputListView.h"

#include "ui/controls/KeyboardFocus.h"
#include "ui/lists/InputListModel.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>

namespace vondle {

InputListView::InputListView(qreal radius, QWidget* parent)
    : QListView(parent)
    , m_radius(radius) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setFocusPolicy(Qt::StrongFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

QStringList InputListView::selectedPaths() const {
    QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList paths;
    for (const QModelIndex& row : std::as_const(rows))
        paths << row.data(InputListModel::PathRole).toString();
    return paths;
}

void InputListView::keyPressEvent(QKeyEvent* event) {
    const bool removal = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    if (removal && !(event->modifiers() & ~Qt::KeypadModifier)) {
        removeSelected();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void InputListView::removeSelected() {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const int lowest =
        std::min_element(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) {
            return a.row() < b.row();
        })->row();
    Q_EMIT removeRequested(selectedPaths());
    // A selection that outlived the request means nothing was removed (a job runs).
    const int count = model()->rowCount();
    if (selectionModel()->hasSelection() || count == 0)
        return;
    // The row that took the removed rows' place is selected next, as in a file manager, so
    // that Delete can go on.
    setCurrentIndex(model()->index(std::min(lowest, count - 1), 0));
}

void InputListView::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    // Tabbing in shows where the keys will act: the current row becomes the selection. (Not
    // when the focus merely passes on to the list from a control that went away.)
    if (KeyboardFocus::ringed() == this && selectionModel() && !selectionModel()->hasSelection() &&
        currentIndex().isValid())
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

void InputListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace vondle
