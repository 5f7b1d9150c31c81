#pragma once

#include "ui/controls/PaintedButton.h"
#include "ui/theme/CheckBoxStyle.h"

#include <QFont>

namespace vondle {

// A check box with its text: a small rounded square, filled orange with a white check while on.
class CheckBox final : public PaintedButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckBox)

public:
    CheckBox(const QString& text, const CheckBoxStyle& style, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CheckBoxStyle m_style;
};

} // namespace vondle
