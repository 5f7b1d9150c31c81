#pragma once

#include "ui/theme/Theme.h"

#include <QWidget>

#include <optional>

namespace vondle {

// A rounded panel filled with one colour, optionally casting a soft shadow. The shadow is drawn
// by the nearest ShadowCanvas ancestor, under every card, since a widget cannot draw outside its
// own rectangle.
class Card : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Card)

public:
    explicit Card(QWidget* parent = nullptr);

    void setFill(const QColor& fill);
    const QColor& fill() const { return m_fill; }
    void setRadius(qreal radius);
    qreal radius() const { return m_radius; }
    void setShadow(std::optional<Theme::Shadow> shadow);
    const std::optional<Theme::Shadow>& shadow() const { return m_shadow; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateCanvas();

    QColor m_fill;
    qreal m_radius = 0;
    std::optional<Theme::Shadow> m_shadow;
};

} // namespace vondle
