#pragma once

#include "ui/theme/ButtonStyle.h"

#include "ui/controls/PaintedButton.h"

namespace vondle {

// A button that paints itself in a ButtonStyle: an optional icon, the text and an optional
// trailing hint (such as a shortcut), centred on a rounded fill. The style decides the fonts,
// the colours and opacity of the enabled, pressed and disabled states, the padding and the least
// height.
class StyledButton final : public PaintedButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StyledButton)

public:
    explicit StyledButton(const ButtonStyle& style, QWidget* parent = nullptr);

    const ButtonStyle& buttonStyle() const { return m_style; }
    void setIconName(const QString& name);
    const QString& iconName() const { return m_iconName; }
    void setTrailingText(const QString& text);
    const QString& trailingText() const { return m_trailingText; }

    // The look of the current state.
    ButtonLook look() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int iconSize() const;
    int contentWidth() const;

    ButtonStyle m_style;
    QString m_iconName;
    QString m_trailingText;
};

} // namespace vondle
