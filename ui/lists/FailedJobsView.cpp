/*
 * Puts the failed-items model, its delegate and a copy action into a list view whose height
 * follows its content. heightForWidth adds up the delegate's item heights until the theme's
 * maximum is reached, and sizeHint and minimumSizeHint hand that height to the layout. A model
 * reset disables copying and asks for new geometry. The copy action is enabled only while
 * something is selected.
 */
#include "ui/lists/FailedJobsView.h"

#include "ui/lists/FailedJobDelegate.h"
#include "ui/lists/FailedJobsModel.h"
#include "ui/lists/FlatList.h"
#include "ui/theme/Theme.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace vondle {

FailedJobsView::FailedJobsView(AppModel& model, QWidget* parent)
    : QListView(parent)
    , m_rows(new FailedJobsModel(model, this))
    , m_delegate(new FailedJobDelegate(RowStyle::failedItem(), this))
    , m_copy(new QAction(QStringLiteral("复制"), this)) {
    setObjectName(QStringLiteral("failedList"));
    setModel(m_rows);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One wheel notch scrolls by one line of message text.
    FlatList::configure(*this, QFontMetrics(m_delegate->style().detailFont).height());
    // Items are re-measured when the width changes, since their messages wrap.
    setResizeMode(QListView::Adjust);
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_copy->setObjectName(QStringLiteral("failedCopyAction"));
    m_copy->setShortcut(QKeySequence::Copy);
    // WidgetShortcut makes Ctrl+C act only while this list has focus, so other copy shortcuts in
    // the window are not taken over.
    m_copy->setShortcutContext(Qt::WidgetShortcut);
    m_copy->setEnabled(false);
    connect(m_copy, &QAction::triggered, this, &FailedJobsView::copySelection);
    addAction(m_copy);
    // The context menu lists the actions added to the widget, here the copy action.
    setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(m_rows, &QAbstractItemModel::modelReset, this, [this] {
        // A reset clears the selection, so copying is disabled until rows are selected again.
        m_copy->setEnabled(false);
        updateGeometry();
    });
}

void FailedJobsView::copySelection() {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    QApplication::clipboard()->setMimeData(m_rows->mimeData(selected));
}

int FailedJobsView::heightForWidth(int width) const {
    // Only the items that fit under the maximum are measured: beyond it the list scrolls, and
    // its height no longer depends on them.
    const int maximum = Theme::Results::failedMaximumHeight;
    const int textWidth = width - 2 * frameWidth();
    int height = 2 * frameWidth();
    // With a maximum of 200 and no frame, items 48 tall stop the loop after five (240), and 200 is
    // returned.
    for (int row = 0; row < m_rows->rowCount() && height < maximum; ++row)
        height += m_delegate->itemHeight(m_rows->index(row), textWidth);
    return std::min(height, maximum);
}

QSize FailedJobsView::sizeHint() const {
    const int width = QListView::sizeHint().width();
    // Measured at least at the viewport's current width, the width the items are drawn at.
    return {width, heightForWidth(std::max(width, viewport()->width()))};
}

QSize FailedJobsView::minimumSizeHint() const {
    // Minimum width 0 lets the list narrow freely, but it never asks for less height than its
    // content hint.
    return {0, sizeHint().height()};
}

void FailedJobsView::selectionChanged(const QItemSelection& selected,
                                      const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    // The base class runs first so the selection model is up to date when it is checked.
    m_copy->setEnabled(selectionModel()->hasSelection());
}

} // namespace vondle
