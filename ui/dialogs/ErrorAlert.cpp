/*
 * Mirrors the status line's error message as a window-modal alert. refresh runs on every change: a
 * message shows a new alert or rewrites the one on screen, and no message closes it. The box
 * deletes itself on close, and the QPointer then reads null, so the next error builds a fresh box.
 * finished reaches dismissedByUser, which asks the model to dismiss the error unless the model
 * closed the alert itself.
 */
#include "ui/dialogs/ErrorAlert.h"

#include "model/AppModel.h"
#include "model/StatusLine.h"
#include "ui/dialogs/AlertLook.h"

#include <QMessageBox>
#include <QPushButton>

namespace vondle {

ErrorAlert::ErrorAlert(AppModel& model, QWidget* window)
    : QObject(window)
    , m_model(model)
    , m_window(window) {
    connect(&m_model.statusLine(), &StatusLine::errorMessageChanged, this, &ErrorAlert::refresh);
    refresh();
}

void ErrorAlert::refresh() {
    const auto& message = m_model.statusLine().errorMessage();
    if (message) {
        show(*message);
        return;
    }
    if (!m_box)
        return;
    m_closingForModel = true;
    m_box->close();
    m_closingForModel = false;
}

void ErrorAlert::show(const QString& message) {
    // A second message while an alert is open replaces its text instead of stacking a new alert.
    if (m_box) {
        AlertLook::setMessage(*m_box, message);
        return;
    }
    auto* box = new QMessageBox(m_window);
    box->setObjectName(QStringLiteral("errorAlert"));
    // With self-deletion on close, m_box becomes null through the QPointer and no explicit delete
    // is needed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(QStringLiteral("无法完成操作"));
    box->setText(QStringLiteral("无法完成操作"));
    box->setInformativeText(message);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AlertLook::apply(*box);
    QPushButton* understood = box->addButton(QStringLiteral("知道了"), QMessageBox::RejectRole);
    understood->setObjectName(QStringLiteral("errorAlertDismiss"));
    box->setDefaultButton(understood);
    box->setEscapeButton(understood);
    connect(box, &QMessageBox::finished, this, &ErrorAlert::dismissedByUser);
    m_box = box;
    box->open();
    // Sized after AlertLook has fixed the message label's width.
    box->adjustSize();
}

void ErrorAlert::dismissedByUser() {
    if (m_closingForModel)
        return;
    // Dismissed only if the error is still present, so an error already cleared is not dismissed
    // twice.
    if (m_model.statusLine().errorMessage())
        m_model.dismissError();
}

} // namespace vondle
