#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace vondle {

// The ring in the accent colour that shows which control has the keyboard focus. It is drawn
// just outside the control, over whatever surrounds it, so that it shows on any fill (the orange
// button included) and needs no room in the control's own layout. It lives in the control's
// nearest scrolling viewport or window and follows the control when it moves or scrolls.
class FocusRing final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusRing)

public:
    explicit FocusRing(QWidget* host);

    // Places the ring around `focused` (or around the widget it is drawn around, see below).
    void attach(QWidget& focused);
    void detach();
    QWidget* focused() const { return m_focused; }
    // The widget the ring surrounds: the focused one or the one it asked to be drawn around.
    QWidget* surrounded() const { return m_surrounded; }

    // The corner radius of a control's own shape, which the ring follows.
    static void setRadius(QWidget& widget, qreal radius);
    static qreal radiusOf(const QWidget& widget);
    // A control that is only part of what the user sees as the control (a text field inside its
    // rounded box, a list inside its card) asks for the ring around the whole.
    static void drawAround(QWidget& focusable, QWidget& visual);
    static QWidget* visualOf(QWidget& focusable);

    // The widget a ring around `widget` lives in: the viewport of the nearest scroll area, or
    // the window.
    static QWidget* hostFor(const QWidget& widget);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch();
    void unwatch();
    void place();

    QPointer<QWidget> m_focused;
    QPointer<QWidget> m_surrounded;
    QList<QPointer<QWidget>> m_watched;
};

} // namespace vondle
