#pragma once

#include "ui/controls/PaintedButton.h"
#include "ui/theme/ToggleStyle.h"

namespace vondle {

// An on/off switch: a capsule that turns orange with its knob at the right while on.
class ToggleSwitch final : public PaintedButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToggleSwitch)

public:
    explicit ToggleSwitch(const ToggleStyle& style = ToggleStyle(), QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ToggleStyle m_style;
};

} // namespace vondle
