/*
 * Implements the click hold-off. setVisible starts a timer when a hidden button becomes visible
 * inside a window that is already shown. Each mouse handler then swallows events until one
 * double-click interval has passed since that moment.
 */
#include "ui/controls/PaintedButton.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

namespace vondle {

PaintedButton::PaintedButton(QWidget* parent)
    : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
}

void PaintedButton::setVisible(bool visible) {
    // This is computed before the base call because isHidden changes with it. A button that
    // becomes visible together with its window, or one that is already visible, does not start the
    // hold-off.
    const bool appearing = visible && isHidden() && window()->isVisible();
    QAbstractButton::setVisible(visible);
    if (appearing)
        m_appeared.start();
}

bool PaintedButton::acceptsClicks() const {
    // An invalid timer means the button never appeared that way, so it takes clicks from the
    // start.
    return !m_appeared.isValid() ||
           m_appeared.elapsed() >= QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

// The held clicks are taken and dropped, not passed on to the widgets behind.
void PaintedButton::mousePressEvent(QMouseEvent* event) {
    if (!acceptsClicks()) {
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void PaintedButton::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!acceptsClicks()) {
        event->accept();
        return;
    }
    QAbstractButton::mouseDoubleClickEvent(event);
}

void PaintedButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!acceptsClicks()) {
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

} // namespace vondle
