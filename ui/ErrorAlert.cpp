/*
 * Mirrors the model's optional error message as one window-modal alert. refresh runs at
 * construction and on every errorMessageChanged. A message opens the alert, or only replaces its
 * text if one is already open. No message closes the open alert. The alert deletes itself on
 * close, and its finished signal reaches dismissedByUser, which clears the model's error only when
 * the user closed it; m_closingForModel tells the two cases apart.
 */
#include "ErrorAlert.h"

#include "IconLibrary.h"
#include "Theme.h"
#include "model/AppModel.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace vondle {

namespace {

constexpr int alertIconSize = 40;
constexpr int alertTextWidth = 320;

// The alert on the window's paper, its one button in the soft button's colours.
QString alertSheet() {
    return QStringLiteral("QMessageBox { background: %1; }"
                          "QPushButton { background: %2; color: %3; border: none;"
                          " border-radius: 12px; padding: 7px 22px; font-weight: 600; }"
                          "QPushButton:pressed { background: %4; }")
        .arg(VarnholtColor::paper().name(), VarnholtColor::cream().name(),
             VarnholtColor::ink().name(), VarnholtColor::line().name());
}

} // namespace

ErrorAlert::ErrorAlert(AppModel& model, QWidget* window)
    : QObject(window)
    , m_model(model)
    , m_window(window) {
    connect(&m_model, &AppModel::errorMessageChanged, this, &ErrorAlert::refresh);
    refresh();
}

void ErrorAlert::refresh() {
    const auto& message = m_model.errorMessage();
    if (message) {
        show(*message);
        return;
    }
    if (!m_box)
        return;
    // Closing the dialog emits finished inside close(). The flag makes dismissedByUser return
    // early, so a close the model asked for doesn't call back into the model.
    m_closingForModel = true;
    m_box->close();
    m_closingForModel = false;
}

void ErrorAlert::show(const QString& message) {
    // A second error while the alert is open replaces the message instead of stacking another box.
    if (m_box) {
        m_box->setInformativeText(message);
        return;
    }
    auto* box = new QMessageBox(m_window);
    box->setObjectName(QStringLiteral("errorAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIconPixmap(IconLibrary::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                           VarnholtColor::warning(), alertIconSize,
                                           m_window->devicePixelRatioF()));
    box->setWindowTitle(QStringLiteral("无法完成操作"));
    box->setText(QStringLiteral("无法完成操作"));
    box->setInformativeText(message);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setStyleSheet(alertSheet());
    if (auto* title = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        title->setFont(Theme::font(15, Theme::Weight::Bold));
    if (auto* detail = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        detail->setFont(Theme::font(13));
        detail->setMinimumWidth(alertTextWidth);
    }
    // One reject-role button serves as both the default and the escape button, so Return, Esc and
    // a click all dismiss the alert.
    QPushButton* understood = box->addButton(QStringLiteral("知道了"), QMessageBox::RejectRole);
    understood->setObjectName(QStringLiteral("errorAlertDismiss"));
    box->setDefaultButton(understood);
    box->setEscapeButton(understood);
    connect(box, &QMessageBox::finished, this, &ErrorAlert::dismissedByUser);
    m_box = box;
    // open() shows the box modal to its window without blocking, so refresh returns at once and
    // the result arrives through finished.
    box->open();
    box->adjustSize();
}

void ErrorAlert::dismissedByUser() {
    if (m_closingForModel)
        return;
    // Dismissing only when an error is still present avoids telling the model to clear an error it
    // has already dropped.
    if (m_model.errorMessage())
        m_model.dismissError();
}

} // namespace vondle
