#pragma once

#include "ui/theme/ButtonLook.h"

#include "ui/controls/PaintedButton.h"
#include <QFont>

namespace vondle {

// A button that paints itself in one of the two button styles: an optional icon, the text and
// an optional trailing hint (such as a shortcut), centred on a rounded fill. The style decides
// colours and opacity for the enabled, pressed and disabled states; the button brings its own
// padding and size.
class StyledButton final : public PaintedButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StyledButton)

public:
    enum class Kind { Orange, Soft };

    explicit StyledButton(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    void setIconName(const QString& name);
    const QString& iconName() const { return m_iconName; }
    void setTextFont(const QFont& font);
    void setTrailingText(const QString& text, const QFont& font, qreal opacity, int spacing);
    const QString& trailingText() const { return m_trailingText; }
    void setSpacing(int spacing);
    void setHorizontalPadding(int padding);

    // The look of the current state.
    ButtonLook look() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int iconSize() const;
    int contentWidth() const;

    Kind m_kind;
    QString m_iconName;
    QFont m_textFont;
    QString m_trailingText;
    QFont m_trailingFont;
    qreal m_trailingOpacity = 1.0;
    int m_trailingSpacing = 0;
    int m_spacing;
    int m_padding;
};

} // namespace vondle
