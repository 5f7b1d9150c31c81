#pragma once

#include "ui/theme/CardStyle.h"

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
    explicit Card(const CardStyle& style, QWidget* parent = nullptr);

    const QColor& fill() const { return m_style.fill; }
    qreal radius() const { return m_style.radius; }
    const std::optional<Theme::Shadow>& shadow() const { return m_style.shadow; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateCanvas();

    CardStyle m_style;
};

} // namespace vondle
