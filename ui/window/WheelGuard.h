#pragma once

#include <QObject>

class QWidget;

namespace vondle {

// Keeps the mouse wheel from changing settings by accident. A value control (a pop-up menu, a
// slider, a spin box) takes the wheel only while it has the keyboard focus; otherwise the wheel
// goes on to the scroll area that holds it, so scrolling past a menu scrolls the page. The wheel
// never gives such a control the focus. One guard serves the whole application.
class WheelGuard final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WheelGuard)

public:
    // Installs the guard on the running application, once.
    static void install();

    // Whether `widget` changes its value under the wheel.
    static bool isValueControl(const QWidget& widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelGuard(QObject* parent);
};

} // namespace vondle
