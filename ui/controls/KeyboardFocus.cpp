#include "ui/controls/KeyboardFocus.h"

#include "ui/controls/FocusRing.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

namespace vondle {

namespace {

bool tabbing(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

bool isTabKey(const QKeyEvent& key) {
    const bool plain = !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    return plain && (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab);
}

// The focus leaves for a menu or another window and comes back to the same control.
bool passing(Qt::FocusReason reason) {
    return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
}

} // namespace

KeyboardFocus::KeyboardFocus(QObject* parent)
    : QObject(parent) {
    setObjectName(QStringLiteral("keyboardFocus"));
}

KeyboardFocus* KeyboardFocus::instance() {
    QCoreApplication* application = QCoreApplication::instance();
    return application
               ? application->findChild<KeyboardFocus*>(QString(), Qt::FindDirectChildrenOnly)
               : nullptr;
}

void KeyboardFocus::install() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || instance())
        return;
    application->installEventFilter(new KeyboardFocus(application));
}

QWidget* KeyboardFocus::ringed() {
    const KeyboardFocus* keeper = instance();
    if (!keeper || !keeper->m_ring || !keeper->m_ring->isVisible())
        return nullptr;
    return keeper->m_ring->focused();
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && isTabKey(*static_cast<QKeyEvent*>(event))) {
        // The focus moves while this key press is handled; the flag ends with it.
        if (!m_tabKey)
            QMetaObject::invokeMethod(
                this, [this] { m_tabKey = false; }, Qt::QueuedConnection);
        m_tabKey = true;
        return false;
    }
    if (type != QEvent::FocusIn && type != QEvent::FocusOut)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (type == QEvent::FocusIn)
        focusIn(*widget, reason);
    else
        focusOut(*widget, reason);
    return false;
}

void KeyboardFocus::focusIn(QWidget& widget, Qt::FocusReason reason) {
    if (widget.isWindow())
        return;
    // Qt also gives the Tab reason when the focus moves on from a control that was disabled or
    // hidden; only a real Tab key press shows the ring.
    if ((tabbing(reason) && m_tabKey) || reason == Qt::ShortcutFocusReason) {
        ring(widget);
        return;
    }
    QWidget* ringed = m_ring ? m_ring->focused() : nullptr;
    // A menu's list or another window taking the focus for a while keeps the ring for the
    // control the focus comes back to.
    if (passing(reason) && (ringed == &widget || (ringed && ringed->window() != widget.window())))
        return;
    unring();
}

void KeyboardFocus::focusOut(QWidget& widget, Qt::FocusReason reason) {
    if (m_ring && m_ring->focused() == &widget && !passing(reason))
        unring();
}

void KeyboardFocus::ring(QWidget& widget) {
    QWidget* host = FocusRing::hostFor(*FocusRing::visualOf(widget));
    if (!host)
        return;
    if (!m_ring)
        m_ring = new FocusRing(host);
    m_ring->attach(widget);
}

void KeyboardFocus::unring() {
    if (m_ring)
        m_ring->detach();
}

} // namespace vondle
