#pragma once

#include "ui/theme/TextFieldStyle.h"

#include <QWidget>

class QLineEdit;

namespace vondle {

class AppModel;

// "密码" and a masked field bound to the model's password. Its text is never echoed, copied or
// written anywhere but the model.
class PasswordField final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasswordField)

public:
    PasswordField(AppModel& model, const TextFieldStyle& style, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }

private:
    void refresh();

    AppModel& m_model;
    QLineEdit* m_edit;
};

} // namespace vondle
