/*
 * Lays a second vertical bar over a scroll area and ties it both ways to the area's own bar. The
 * area's bar is switched off but still holds the range and the value. Range changes re-copy the
 * setup through follow, and the area's resize and show events re-place the bar through the event
 * filter.
 */
#include "ui/controls/OverlayScrollBar.h"

#include <QAbstractScrollArea>
#include <QEvent>

namespace vondle {

OverlayScrollBar::OverlayScrollBar(QAbstractScrollArea& area)
    : QScrollBar(Qt::Vertical, &area)
    , m_area(area) {
    setObjectName(QStringLiteral("overlayScrollBar"));
    setFocusPolicy(Qt::NoFocus);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar* own = area.verticalScrollBar();
    connect(own, &QScrollBar::rangeChanged, this, &OverlayScrollBar::follow);
    // These two value connections form a loop. setValue emits valueChanged only when the value
    // actually changes, so the loop stops after one round.
    connect(own, &QScrollBar::valueChanged, this, &QScrollBar::setValue);
    connect(this, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    area.installEventFilter(this);
    follow();
}

void OverlayScrollBar::follow() {
    const QScrollBar* own = m_area.verticalScrollBar();
    setRange(own->minimum(), own->maximum());
    setPageStep(own->pageStep());
    setSingleStep(own->singleStep());
    setValue(own->value());
    // The bar hides when minimum equals maximum, such as a range of 0–0 when the content fits.
    setVisible(own->maximum() > own->minimum());
    place();
}

void OverlayScrollBar::place() {
    const QRect viewport = m_area.viewport()->geometry();
    const int width = sizeHint().width();
    // right() is the last pixel, so right() + 1 is the edge. For a viewport spanning x 0–399 and a
    // width of 10, the bar covers x 390–399.
    setGeometry(viewport.right() + 1 - width, viewport.top(), width, viewport.height());
    raise();
}

bool OverlayScrollBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_area && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    // Returning false lets the area handle its own resize and show as usual.
    return false;
}

} // namespace vondle
