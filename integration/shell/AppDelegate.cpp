/*
 * Decides whether the program may quit: it may at once only when no model is set or its job is
 * idle; otherwise the quit prompt asks, cancelling the job on that answer, and the quit is
 * refused.
 */
#include "integration/shell/AppDelegate.h"

#include "model/AppModel.h"
#include "model/JobState.h"
#include "ui/dialogs/AlertLook.h"

#include <QMessageBox>
#include <QPushButton>

namespace vondle {

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
    , m_quitPrompt([] { return askWithAlert(nullptr); }) {}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::shouldTerminate() {
    if (!m_model || !m_model->job().isBusy())
        return true;
    // The model is checked again because the prompt runs a modal loop, during which the QPointer
    // may have been cleared.
    if (m_quitPrompt() == QuitAnswer::CancelJob && m_model)
        m_model->cancel();
    return false;
}

AppDelegate::QuitAnswer AppDelegate::askWithAlert(QWidget* parent) {
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("quitAlert"));
    box.setWindowTitle(QStringLiteral("vondle"));
    box.setText(QStringLiteral("任务仍在进行"));
    box.setInformativeText(QStringLiteral("请先取消任务，等待清理完成后再退出。原文件会保留。"));
    QPushButton* keep = box.addButton(QStringLiteral("继续任务"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消任务"), QMessageBox::DestructiveRole);
    // Enter and Escape both keep the job, so only a click on the cancel button cancels it.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    AlertLook::apply(box);
    box.exec();
    return box.clickedButton() == cancel ? QuitAnswer::CancelJob : QuitAnswer::KeepWorking;
}

} // namespace vondle
