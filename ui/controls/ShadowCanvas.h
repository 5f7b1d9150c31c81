#pragma once

#include "ui/theme/Theme.h"

#include <QPixmap>
#include <QWidget>

namespace vondle {

// A plain background that draws the soft shadows of the cards inside it before the cards draw
// themselves. Shadows are blurred once per shape and kept: a shadow is a nine-patch, so any
// card size reuses the picture of its radius and blur.
class ShadowCanvas final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShadowCanvas)

public:
    explicit ShadowCanvas(QWidget* parent = nullptr);

    void setBackground(const QColor& colour);

    // The shadow of a rounded rectangle of `radius` as a nine-patch picture; `margin` receives
    // how far the picture reaches beyond the rectangle on each side.
    static QPixmap shadowPatch(qreal radius, const Theme::Shadow& shadow, int* margin);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
};

} // namespace vondle
