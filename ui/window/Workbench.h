#pragma once

#include <QWidget>

namespace vondle {

class AppModel;
class InputCard;
class SettingsCard;
class ViewFlags;

// The compress and extract modes' content: the input card (and the results under it) beside
// the settings card.
class Workbench final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Workbench)

public:
    Workbench(AppModel& model, ViewFlags& flags, QWidget* parent = nullptr);

    void setCompact(bool compact);

private:
    InputCard* m_input;
    SettingsCard* m_settings;
};

} // namespace vondle
