#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace vondle {

class AppModel;
class StyledButton;

// Asks for the password of an archive whose names are encrypted, for as long as the model's
// preview asks for one: "查看" answers with what was typed, "取消", Escape or the close button
// decline. After a refused password it says "密码不正确。" and asks again. The field is masked,
// offers no copying, and is emptied whenever the dialog closes; what was typed goes to the model
// alone.
class PasswordDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasswordDialog)

public:
    PasswordDialog(AppModel& model, QWidget* window);

    QLineEdit* field() const { return m_field; }

private:
    QWidget* makeButtons();
    void refresh();
    void answered(int result);

    AppModel& m_model;
    QLabel* m_message;
    QLabel* m_refused;
    QLineEdit* m_field;
    StyledButton* m_confirm = nullptr;
    bool m_closingForModel = false;
};

} // namespace vondle
