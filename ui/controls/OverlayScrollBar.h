#pragma once

#include <QScrollBar>

class QAbstractScrollArea;

namespace vondle {

// A vertical scroll bar laid over the right edge of a scroll area's viewport instead of beside
// it: the content keeps its width whether it scrolls or not, so nothing shifts sideways when the
// bar comes and goes. It shows while there is something to scroll and mirrors the area's own
// (hidden) bar, which the wheel and the keyboard keep driving.
class OverlayScrollBar final : public QScrollBar {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverlayScrollBar)

public:
    explicit OverlayScrollBar(QAbstractScrollArea& area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void place();

    QAbstractScrollArea& m_area;
};

} // namespace vondle
