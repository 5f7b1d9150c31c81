/*
 * Lays out the window's content: a sidebar column at the leading side and a work column that takes
 * the rest. The work column stacks a scroll area over an action bar held outside it. The scroll
 * area holds the header, the workbench and the history on a shadow canvas. Resizing switches the
 * compact layout when the height crosses the threshold. Mode changes from the selection state show
 * either the history or the workbench together with its action bar.
 */
#include "ui/window/ContentView.h"

#include "model/AppModel.h"
#include "ui/cards/BottomActionBar.h"
#include "ui/cards/HeaderRow.h"
#include "ui/cards/HistoryView.h"
#include "ui/cards/Sidebar.h"
#include "ui/cards/ViewFlags.h"
#include "ui/controls/OverlayScrollBar.h"
#include "ui/controls/ShadowCanvas.h"
#include "ui/theme/Theme.h"
#include "ui/window/Workbench.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vondle {

namespace {

// Room above the action bar for the top of its shadow.
constexpr int actionBarShadowRoom = 6;

} // namespace

ContentView::ContentView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_flags(new ViewFlags(this)) {
    setObjectName(QStringLiteral("contentView"));
    setMinimumSize(Theme::Window::minimumSize);

    auto* sidebarColumn = new QWidget(this);
    auto* sidebarLayout = new QVBoxLayout(sidebarColumn);
    using namespace Theme::Window;
    // The trailing margin is 0, so the sidebar meets the work column with no gap.
    sidebarLayout->setContentsMargins(sidebarOuter, sidebarOuter, 0, sidebarOuter);
    m_sidebar = new Sidebar(m_model, sidebarColumn);
    sidebarLayout->addWidget(m_sidebar);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sidebarColumn);
    // A stretch of 1 gives the work column all the width the sidebar does not take.
    layout->addWidget(makeWorkColumn(), 1);

    connect(&m_model.selection(), &SelectionState::modeChanged, this, &ContentView::refreshMode);
    // This must follow makeWorkColumn, which sets m_workLayout and m_workbench. It is called even
    // though m_compact starts false, because resizeEvent calls it only on a change, and this first
    // call sets the insets.
    setCompact(false);
    // Applies the current mode once, since the signal reports only later changes.
    refreshMode();
}

QWidget* ContentView::makeWorkColumn() {
    using namespace Theme::Window;
    auto* column = new QWidget(this);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);

    auto* canvas = new ShadowCanvas;
    canvas->setObjectName(QStringLiteral("workArea"));
    m_workLayout = new QVBoxLayout(canvas);
    m_workLayout->setSpacing(workSpacing);
    m_header = new HeaderRow(m_model, canvas);
    m_workLayout->addWidget(m_header);
    m_workbench = new Workbench(m_model, *m_flags, canvas);
    m_workLayout->addWidget(m_workbench);
    m_history = new HistoryView(m_model, canvas);
    m_workLayout->addWidget(m_history);
    // The trailing stretch keeps the cards at the top when they are shorter than the viewport.
    m_workLayout->addStretch(1);

    m_scroll = new QScrollArea(column);
    m_scroll->setObjectName(QStringLiteral("workScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The canvas follows the viewport's width, and with the horizontal bar off the content only
    // ever scrolls vertically.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area itself is no stop of the Tab chain: the controls inside it are, and the area
    // scrolls to show the one that takes the focus.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidget(canvas);
    new OverlayScrollBar(*m_scroll);
    columnLayout->addWidget(m_scroll, 1);

    m_actionHolder = new ShadowCanvas(column);
    auto* holderLayout = new QVBoxLayout(m_actionHolder);
    holderLayout->setContentsMargins(actionBarSide, actionBarShadowRoom, actionBarSide,
                                     actionBarBottom);
    m_actionBar = new BottomActionBar(m_model, *m_flags, m_actionHolder);
    holderLayout->addWidget(m_actionBar);
    // The action bar sits below the scroll area, not inside it, so it stays in view while the work
    // area scrolls.
    columnLayout->addWidget(m_actionHolder);
    return column;
}

void ContentView::setCompact(bool compact) {
    m_compact = compact;
    const int inset = Theme::Window::workInset(compact);
    m_workLayout->setContentsMargins(inset, inset, inset, inset);
    m_workbench->setCompact(compact);
    Q_EMIT compactChanged();
}

void ContentView::refreshMode() {
    const bool history = m_model.selection().mode() == WorkMode::History;
    m_workbench->setVisible(!history);
    m_history->setVisible(history);
    // The holder is hidden rather than the bar alone, so its margins and shadow room also leave
    // the history view.
    m_actionHolder->setVisible(!history);
}

void ContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A height of 760 is under 780 and is compact; 800 is not. setCompact runs only when this
    // changes, so resizes on the same side of the threshold neither reset the insets nor emit
    // compactChanged.
    const bool compact = event->size().height() < Theme::Window::compactBelow;
    if (compact != m_compact)
        setCompact(compact);
}

void ContentView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The whole rect is filled with the background on every paint, because this widget does not
    // fill its own background.
    painter.fillRect(rect(), Theme::color.background);
}

} // namespace vondle
