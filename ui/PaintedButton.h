#pragma once

#include <QAbstractButton>

class QPainterPath;

namespace vondle {

// The base of the window's self-painted buttons. It adds one thing to a plain button: a focus
// ring drawn only while the focus arrived from the keyboard, so that the button that happens to
// hold the focus when the window opens does not look selected.
class PaintedButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaintedButton)

public:
    explicit PaintedButton(QWidget* parent = nullptr);

    bool showsFocusRing() const { return m_keyboardFocus && hasFocus(); }

protected:
    // Strokes `shape` in the ring's colour when the ring shows.
    void paintFocusRing(QPainter& painter, const QPainterPath& shape) const;

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_keyboardFocus = false;
};

} // namespace vondle
