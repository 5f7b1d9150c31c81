#pragma once

#include "records/WorkMode.h"

#include "ui/controls/PaintedButton.h"
#include "ui/theme/ModeButtonStyle.h"

namespace vondle {

// One of the sidebar's three mode buttons: icon and title on a rounded fill, the selected one
// solid with an orange border. The whole button fades while disabled.
class ModeButton final : public PaintedButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModeButton)
    Q_PROPERTY(qreal paintOpacity READ paintOpacity)

public:
    ModeButton(WorkMode mode, const QString& title, const QString& iconName,
               const ModeButtonStyle& style, QWidget* parent = nullptr);

    WorkMode mode() const { return m_mode; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The opacity the whole button is drawn at: 1, or 0.55 while disabled.
    qreal paintOpacity() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QFont& titleFont() const;
    int iconSize() const;

    WorkMode m_mode;
    ModeButtonStyle m_style;
    QString m_iconName;
    bool m_selected = false;
};

} // namespace vondle
