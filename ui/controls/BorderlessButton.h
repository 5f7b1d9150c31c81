#pragma once

#include "ui/controls/PaintedButton.h"
#include "ui/theme/TextButtonStyle.h"

namespace vondle {

// A button that is only its text (or only an icon), like "清空": no fill, no border; it dims
// while pressed and fades while disabled.
class BorderlessButton final : public PaintedButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BorderlessButton)

public:
    BorderlessButton(const QString& text, const TextButtonStyle& style, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextButtonStyle m_style;
};

} // namespace vondle
