#pragma once

#include <QAbstractButton>

namespace vondle {

// The base of the window's self-painted buttons. The focus ring is drawn around them by
// KeyboardFocus (they tell it their corner radius).
class PaintedButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaintedButton)

public:
    explicit PaintedButton(QWidget* parent = nullptr);
};

} // namespace vondle
