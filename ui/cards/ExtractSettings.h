#pragma once

#include <QWidget>

namespace vondle {

class AppModel;
class StyledButton;

// What an extraction asks: where results go (in words), an optional password, and, once there
// are archives, their preview and integrity test.
class ExtractSettings final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExtractSettings)

public:
    explicit ExtractSettings(AppModel& model, QWidget* parent = nullptr);

private:
    void refresh();

    AppModel& m_model;
    QWidget* m_buttons;
};

} // namespace vondle
