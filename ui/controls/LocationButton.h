#pragma once

#include "ui/controls/PaintedButton.h"
#include "ui/theme/MenuButtonStyle.h"

namespace vondle {

// The action bar's choice of output folder: the folder's name, shortened in the middle when it
// is long, and a chevron, on a cream rounded fill.
class LocationButton final : public PaintedButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationButton)

public:
    explicit LocationButton(const MenuButtonStyle& style, QWidget* parent = nullptr);

    // The text as drawn at the button's current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int textRoom() const;

    MenuButtonStyle m_style;
};

} // namespace vondle
