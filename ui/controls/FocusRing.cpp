/*
 * Draws an accent ring around the focused widget as a separate overlay child of an ancestor, so
 * the ring can extend past the widget's own rectangle. attach picks the widget to surround: the
 * visual named by drawAround, or else the focused widget itself. It then finds a host, reparents
 * the ring there, installs event filters on the chain between them and places the ring. The
 * filters re-place it on move, resize, show and hide, re-raise it on z-order changes, re-attach on
 * reparenting and detach when a tracked widget is destroyed. Radii and visuals are stored as
 * dynamic properties on the widgets themselves.
 */
#include "ui/controls/FocusRing.h"

#include "ui/theme/Theme.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace vondle {

namespace {

// Names of the dynamic properties under which setRadius and drawAround store their values on a
// widget.
constexpr char radiusProperty[] = "vondleFocusRadius";
constexpr char visualProperty[] = "vondleFocusVisual";

} // namespace

FocusRing::FocusRing(QWidget* host)
    : QWidget(host) {
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Keeps the ring's reparenting from sending ChildAdded and ChildRemoved events to the host;
    // mouse events pass straight through to the controls underneath.
    setAttribute(Qt::WA_NoChildEventsForParent);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::setRadius(QWidget& widget, qreal radius) {
    widget.setProperty(radiusProperty, radius);
}

qreal FocusRing::radiusOf(const QWidget& widget) {
    const QVariant radius = widget.property(radiusProperty);
    // A widget never given a radius gets the theme's default radius.
    return radius.isValid() ? radius.toReal() : Theme::Focus::defaultRadius;
}

void FocusRing::drawAround(QWidget& focusable, QWidget& visual) {
    focusable.setProperty(visualProperty, QVariant::fromValue<QObject*>(&visual));
}

QWidget* FocusRing::visualOf(QWidget& focusable) {
    auto* visual = qobject_cast<QWidget*>(focusable.property(visualProperty).value<QObject*>());
    // The stored visual counts only while it is an ancestor of the focusable widget; otherwise the
    // ring surrounds the focused widget itself.
    return visual && visual->isAncestorOf(&focusable) ? visual : &focusable;
}

QWidget* FocusRing::hostFor(const QWidget& widget) {
    QWidget* previous = nullptr;
    // The host is the top-level window or, inside a scroll area, the child just below the area
    // (its viewport), so the ring scrolls and clips with the content. For widget, content,
    // viewport, area, the host is the viewport. The result is null when the widget has no window
    // ancestor.
    for (QWidget* parent = widget.parentWidget(); parent; parent = parent->parentWidget()) {
        if (parent->isWindow())
            return parent;
        // A scroll area's viewport scrolls the control, and clips what lies outside it.
        if (qobject_cast<QAbstractScrollArea*>(parent) && previous)
            return previous;
        previous = parent;
    }
    return nullptr;
}

void FocusRing::attach(QWidget& focused) {
    // Detaching first removes the filters from the old chain before new ones go in; when no host
    // is found, the ring stays detached and hidden.
    detach();
    QWidget* surrounded = visualOf(focused);
    QWidget* host = hostFor(*surrounded);
    if (!host)
        return;
    m_focused = &focused;
    m_surrounded = surrounded;
    // The ring is reparented only when the host changes.
    if (parentWidget() != host)
        setParent(host);
    watch();
    place();
}

void FocusRing::detach() {
    unwatch();
    m_focused = nullptr;
    m_surrounded = nullptr;
    hide();
}

// The ring moves with the surrounded widget and with every parent up to its host, so that it
// follows scrolling and layout changes.
void FocusRing::watch() {
    // The walk stops at the host, the ring's own parent, so only the widgets between the
    // surrounded widget and the host are watched.
    for (QWidget* widget = m_surrounded; widget && widget != parentWidget();
         widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        m_watched << widget;
    }
    // The focused widget lies below its visual, outside that chain, so it is watched on its own to
    // catch its reparenting and destruction.
    if (m_focused && !m_watched.contains(m_focused)) {
        m_focused->installEventFilter(this);
        m_watched << m_focused;
    }
}

void FocusRing::unwatch() {
    // The QPointer entries skip widgets already destroyed.
    for (const QPointer<QWidget>& widget : std::as_const(m_watched)) {
        if (widget)
            widget->removeEventFilter(this);
    }
    m_watched.clear();
}

void FocusRing::place() {
    // A ring whose widget is hidden, or gone, hides too.
    if (!m_surrounded || !m_surrounded->isVisible()) {
        hide();
        return;
    }
    const int margin = Theme::Focus::margin;
    const QPoint origin = m_surrounded->mapTo(parentWidget(), QPoint(0, 0));
    const QRect area =
        QRect(origin, m_surrounded->size()).adjusted(-margin, -margin, margin, margin);
    setGeometry(area);
    // Only the band that holds the ring belongs to it; the control underneath repaints alone.
    setMask(QRegion(rect()) - QRegion(rect().adjusted(margin, margin, -margin, -margin)));
    // Raising keeps the ring above sibling widgets in the host.
    raise();
    show();
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        place();
        break;
    case QEvent::ZOrderChange:
        raise();
        break;
    case QEvent::ParentChange:
        // A local copy is taken because attach starts by calling detach, which clears m_focused.
        if (QWidget* focused = m_focused)
            attach(*focused);
        break;
    case QEvent::Destroy:
        if (watched == m_surrounded || watched == m_focused)
            detach();
        break;
    default:
        break;
    }
    // Returning false lets every event continue to its widget; the ring only observes.
    return false;
}

void FocusRing::paintEvent(QPaintEvent*) {
    if (!m_surrounded)
        return;
    using namespace Theme::Focus;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::color.accent, ringWidth));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the path: the ring's outer edge meets the band's outer edge.
    const qreal half = ringWidth / 2.0;
    // The pen is centred on its path, so moving the path in by half the pen width puts the ring's
    // outer edge on the band's edge.
    const QRectF path = QRectF(rect()).adjusted(half, half, -half, -half);
    const qreal inner = radiusOf(*m_surrounded);
    // The path lies margin minus half the pen width outside the widget, so adding that to the
    // widget's radius keeps the corners concentric. Radius 6, margin 3 and ring width 2 give 8. A
    // square widget, radius 0, gets a square ring.
    const qreal radius = inner > 0 ? inner + margin - half : 0;
    painter.drawRoundedRect(path, radius, radius);
}

} // namespace vondle
