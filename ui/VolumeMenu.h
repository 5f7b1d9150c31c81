#pragma once

#include <QComboBox>

namespace vondle {

class AppModel;

// The split-volume sizes, bound to the model's volume size. Shown while the size is 0, it
// chooses 100 MB.
class VolumeMenu final : public QComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VolumeMenu)

public:
    explicit VolumeMenu(AppModel& model, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    AppModel& m_model;
};

} // namespace vondle
