#pragma once

#include "ui/theme/MenuButtonStyle.h"

#include <QComboBox>

namespace vondle {

class AppModel;

// The split-volume sizes, bound to the model's volume size. Shown while the size is 0, it
// chooses 100 MB. It draws itself like the action bar's location button: the size and a chevron
// on a cream rounded fill; its list opens in the window's popup look.
class VolumeMenu final : public QComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VolumeMenu)

public:
    VolumeMenu(AppModel& model, const MenuButtonStyle& style, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppModel& m_model;
    MenuButtonStyle m_style;
};

} // namespace vondle
