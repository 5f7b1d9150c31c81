#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace vondle {

class FocusRing;

// Shows the focus ring while, and only while, the focus came from the keyboard: the Tab key
// (with or without Shift) or a shortcut put the ring on the control; a click or the program
// moving the focus takes it away. A menu or another window taking the focus for a moment leaves
// it where it was. One instance serves the whole application.
class KeyboardFocus final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyboardFocus)

public:
    // Installs the ring's keeper on the running application, once.
    static void install();
    // The control the ring shows around now, if any.
    static QWidget* ringed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardFocus(QObject* parent);
    static KeyboardFocus* instance();

    void focusIn(QWidget& widget, Qt::FocusReason reason);
    void focusOut(QWidget& widget, Qt::FocusReason reason);
    void ring(QWidget& widget);
    void unring();

    QPointer<FocusRing> m_ring;
    bool m_tabKey = false; // a Tab key press is being handled
};

} // namespace vondle
