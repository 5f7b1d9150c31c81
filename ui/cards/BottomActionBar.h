#pragma once

#include "ui/controls/Card.h"

namespace vondle {

class AppModel;
class ElidedLabel;
class LocationButton;
class StyledButton;
class ViewFlags;

// The bar under the workbench: where results go, what is still missing, and the one button
// that starts the job (also on Return).
class BottomActionBar final : public Card {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BottomActionBar)

public:
    BottomActionBar(AppModel& model, ViewFlags& flags, QWidget* parent = nullptr);

    // A compression that asks for a password none was typed for.
    static bool needsPassword(const AppModel& model, bool passwordEnabled);
    // The hint, in order: the job's status while busy, "先添加文件", "请填写密码", or nothing.
    static QString hintText(const AppModel& model, bool passwordEnabled);
    // Whether the primary button may start the job.
    static bool canStart(const AppModel& model, bool passwordEnabled);

private:
    // The output folder, the hint and the primary button, each after what it reads.
    void refreshLocation();
    void refreshHint();
    void refreshPrimary();
    void startFromKeyboard();

    AppModel& m_model;
    ViewFlags& m_flags;
    LocationButton* m_location;
    ElidedLabel* m_hint;
    StyledButton* m_primary;
};

} // namespace vondle
