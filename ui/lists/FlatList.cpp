/*
 * Gives every list passed to it the same frame, scrolling and background settings and the
 * flat-list style sheet, so those lists look and scroll alike.
 */
#include "ui/lists/FlatList.h"

#include "ui/theme/StyleSheets.h"

#include <QListView>
#include <QScrollBar>

namespace vondle::FlatList {

void configure(QListView& list, int scrollStep) {
    list.setFrameShape(QFrame::NoFrame);
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The step counts in pixels because scrolling is set to per-pixel just above.
    list.verticalScrollBar()->setSingleStep(scrollStep);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.viewport()->setAutoFillBackground(false);
    list.setStyleSheet(StyleSheets::flatList());
}

} // namespace vondle::FlatList
