#pragma once

#include "ui/controls/PaintedButton.h"

#include <QColor>
#include <QFont>

namespace vondle {

// A button that is only its text (or only an icon), like "清空": no fill, no border; it dims
// while pressed and fades while disabled.
class BorderlessButton final : public PaintedButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BorderlessButton)

public:
    BorderlessButton(const QString& text, const QFont& font, const QColor& colour,
                     QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
    QColor m_colour;
};

} // namespace vondle
