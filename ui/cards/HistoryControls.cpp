/*
 * Keeps three history buttons in step with the model. The constructor wires each click straight to
 * a JobHistory slot. It then subscribes refresh to the history's cleared and results signals and
 * to the job's busy signal. refresh derives every visibility and enabled state from those three
 * values, so the widget keeps nothing but its model reference and button pointers.
 */
#include "ui/cards/HistoryControls.h"

#include "model/AppModel.h"
#include "model/JobState.h"
#include "ui/controls/StyledButton.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>

namespace vondle {

HistoryControls::HistoryControls(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_restore(makeButton(QStringLiteral("restoreHistoryButton"), QStringLiteral("恢复记录")))
    , m_permanentlyClear(
          makeButton(QStringLiteral("permanentlyClearHistoryButton"), QStringLiteral("永久清除")))
    , m_clear(makeButton(QStringLiteral("clearHistoryButton"), QStringLiteral("清除历史"))) {
    setObjectName(QStringLiteral("historyControls"));
    m_permanentlyClear->setToolTip(
        QStringLiteral("永久清除已经移除的历史记录，之后不能恢复；输出文件保留"));
    m_permanentlyClear->setAccessibleName(QStringLiteral("永久清除已移除的历史记录，无法恢复"));
    m_clear->setToolTip(QStringLiteral("仅清除历史记录，压缩包和解压文件会保留"));
    m_clear->setAccessibleName(QStringLiteral("清除历史任务结果，保留输出文件"));
    connect(m_restore, &StyledButton::clicked, &m_model.history(), &JobHistory::restore);
    connect(m_permanentlyClear, &StyledButton::clicked, &m_model.history(),
            &JobHistory::permanentlyClear);
    connect(m_clear, &StyledButton::clicked, &m_model.history(), &JobHistory::clear);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::Results::controlsSpacing);
    layout->addWidget(m_restore);
    layout->addWidget(m_permanentlyClear);
    layout->addWidget(m_clear);

    connect(&m_model.history(), &JobHistory::clearedChanged, this, &HistoryControls::refresh);
    connect(&m_model.history(), &JobHistory::resultsChanged, this, &HistoryControls::refresh);
    connect(&m_model.job(), &JobState::busyChanged, this, &HistoryControls::refresh);
    // This first refresh sets visibility before any signal fires; without it all three buttons
    // would show together until the model changed.
    refresh();
}

StyledButton* HistoryControls::makeButton(const QString& name, const QString& text) {
    auto* button = new StyledButton(
        ButtonStyle::secondary().withFont(Theme::font(Theme::TextRole::Caption)), this);
    button->setObjectName(name);
    button->setText(text);
    return button;
}

// Restore and permanent clear show only while cleared() has entries, and clear shows only while it
// is empty, so one set is visible at a time. A running job disables all three. Clear is also
// disabled with no results: with nothing cleared and no results, clear is visible but greyed.
void HistoryControls::refresh() {
    const bool restorable = !m_model.history().cleared().isEmpty();
    const bool busy = m_model.job().isBusy();
    m_restore->setVisible(restorable);
    m_permanentlyClear->setVisible(restorable);
    m_clear->setVisible(!restorable);
    m_restore->setEnabled(!busy);
    m_permanentlyClear->setEnabled(!busy);
    m_clear->setEnabled(!busy && !m_model.history().results().isEmpty());
}

} // namespace vondle
