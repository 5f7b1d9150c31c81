#pragma once

#include <QObject>

class QWidget;

namespace vondle {

// Gives the application's popups (menus, the pop-up menu's list, tooltips) the rounded outline
// that the theme's style sheet draws for them. A window's corners cannot be transparent without a
// compositing window manager, so the shape is cut by a window mask, which every X server and the
// offscreen platform honour; the border is then painted just inside that outline.
class PopupShape final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PopupShape)

public:
    // Installs the shaper on the running application, once.
    static void install();
    // Whether `widget` is a popup window that gets the rounded shape.
    static bool isPopup(const QWidget& widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PopupShape(QObject* parent);
};

} // namespace vondle
