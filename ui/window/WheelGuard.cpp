#include "ui/window/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>

namespace vondle {

WheelGuard::WheelGuard(QObject* parent)
    : QObject(parent) {
    setObjectName(QStringLiteral("wheelGuard"));
}

void WheelGuard::install() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || application->findChild<WheelGuard*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    application->installEventFilter(new WheelGuard(application));
    // Controls polished before the guard existed lose the wheel focus here.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (isValueControl(*widget) && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
    }
}

bool WheelGuard::isValueControl(const QWidget& widget) {
    // A scroll bar is the scrolling itself, not a setting.
    if (qobject_cast<const QScrollBar*>(&widget))
        return false;
    return qobject_cast<const QComboBox*>(&widget) ||
           qobject_cast<const QAbstractSlider*>(&widget) ||
           qobject_cast<const QAbstractSpinBox*>(&widget);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::Polish)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !isValueControl(*widget))
        return false;
    if (type == QEvent::Polish) {
        // The application hands the focus to a wheel-focus widget before the wheel reaches it,
        // which would make every turn over a menu a change of the menu.
        if (widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (widget->hasFocus())
        return false;
    // Ignored, the turn travels on to the parents, up to the scroll area.
    event->ignore();
    return true;
}

} // namespace vondle
