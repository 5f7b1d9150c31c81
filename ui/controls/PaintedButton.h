#pragma once

#include <QAbstractButton>
#include <QElapsedTimer>

namespace vondle {

// The base of the window's self-painted buttons. The focus ring is drawn around them by
// KeyboardFocus (they tell it their corner radius). One rule of their own: a button that appears
// while the window shows, often in the place of another that a click just removed, ignores the
// mouse for one double-click interval, so that the second click of a double click does not
// press it.
class PaintedButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaintedButton)

public:
    explicit PaintedButton(QWidget* parent = nullptr);

    void setVisible(bool visible) override;
    // False for a double-click interval after the button appeared.
    bool acceptsClicks() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QElapsedTimer m_appeared;
};

} // namespace vondle
