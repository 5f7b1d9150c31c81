#pragma once

#include "ui/controls/PaintedButton.h"

#include <QFont>

namespace vondle {

// A check box with its text: a small rounded square, filled orange with a white check while on.
class CheckBox final : public PaintedButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckBox)

public:
    CheckBox(const QString& text, const QFont& font, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
};

} // namespace vondle
