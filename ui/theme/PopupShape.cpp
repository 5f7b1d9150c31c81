/*
 * An application-wide event filter masks every popup or tooltip window to a rounded rectangle of
 * the theme's popup radius whenever it is shown or resized.
 */
#include "ui/theme/PopupShape.h"

#include "ui/theme/Theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace vondle {

PopupShape::PopupShape(QObject* parent)
    : QObject(parent) {
    setObjectName(QStringLiteral("popupShape"));
}

void PopupShape::install() {
    QCoreApplication* application = QCoreApplication::instance();
    // The shaper is found as a direct child of the application, so install adds at most one;
    // without an application it does nothing.
    if (!application || application->findChild<PopupShape*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    application->installEventFilter(new PopupShape(application));
}

bool PopupShape::isPopup(const QWidget& widget) {
    const Qt::WindowType type = widget.windowType();
    return widget.isWindow() && (type == Qt::Popup || type == Qt::ToolTip);
}

bool PopupShape::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Resize && event->type() != QEvent::Show)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !isPopup(*widget))
        return false;
    const qreal radius = Theme::Popup::radius;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(widget->rect()), radius, radius);
    // The mask is a polygon approximation of the rounded rectangle, remade on every resize to
    // follow the new size; returning false lets the event still reach the widget.
    widget->setMask(QRegion(outline.toFillPolygon().toPolygon()));
    return false;
}

} // namespace vondle
