#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

namespace vondle {

class AppModel;

// Shows the model's error message in an alert over the window for as long as the message is
// present. "知道了", Escape or closing the alert dismisses the error through the model; when
// the model clears the message itself, the alert just closes.
class ErrorAlert final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ErrorAlert)

public:
    ErrorAlert(AppModel& model, QWidget* window);

    // The alert on screen, or null.
    QMessageBox* box() const { return m_box; }

private:
    void refresh();
    void show(const QString& message);
    void dismissedByUser();

    AppModel& m_model;
    QWidget* m_window;
    QPointer<QMessageBox> m_box;
    bool m_closingForModel = false;
};

} // namespace vondle
