/*
 * Builds the right-hand settings card as one column: a heading, then the busy, compress and
 * extract panels, with exactly one panel visible at a time. refresh reads the model's mode and the
 * job's busy state. It retitles the heading and shows the busy panel while a job runs, otherwise
 * the compress or extract panel by mode. refresh runs once at construction and again on every mode
 * or busy change. setCompact passes the chosen density down to the margins, the spacing and the
 * compress panel.
 */
#include "ui/cards/SettingsCard.h"

#include "model/AppModel.h"
#include "model/JobState.h"
#include "ui/cards/BusySettings.h"
#include "ui/cards/CompressSettings.h"
#include "ui/cards/ExtractSettings.h"
#include "ui/controls/Labels.h"

#include <QVBoxLayout>

namespace vondle {

SettingsCard::SettingsCard(AppModel& model, ViewFlags& flags, QWidget* parent)
    : Card(CardStyle::raised(), parent)
    , m_model(model)
    , m_layout(new QVBoxLayout(this))
    , m_heading(Labels::make({}, Theme::font(Theme::TextRole::Heading, Theme::Weight::Semibold),
                             Theme::color.text, this))
    , m_compress(new CompressSettings(model, flags, this))
    , m_extract(new ExtractSettings(model, this))
    , m_busy(new BusySettings(model, this)) {
    setObjectName(QStringLiteral("settingsCard"));
    setMinimumWidth(Theme::Workbench::settingsMinimum);
    setMaximumWidth(Theme::Workbench::settingsMaximum);
    m_heading->setObjectName(QStringLiteral("settingsHeading"));
    m_layout->addWidget(m_heading);
    m_layout->addWidget(m_busy);
    m_layout->addWidget(m_compress);
    m_layout->addWidget(m_extract);

    connect(&m_model.selection(), &SelectionState::modeChanged, this, &SettingsCard::refresh);
    connect(&m_model.job(), &JobState::busyChanged, this, &SettingsCard::refresh);
    // Applies the non-compact inset and spacing before the first layout, so the card always starts
    // in its roomy form.
    setCompact(false);
    refresh();
}

void SettingsCard::setCompact(bool compact) {
    const int inset = Theme::Card::inset(compact);
    m_layout->setContentsMargins(inset, inset, inset, inset);
    m_layout->setSpacing(Theme::Settings::spacing(compact));
    m_compress->setCompact(compact);
}

QSize SettingsCard::sizeHint() const {
    // The width asks for the ideal settings width, while the height is whatever the layout needs
    // for the visible panel.
    return {Theme::Workbench::settingsIdeal, Card::sizeHint().height()};
}

void SettingsCard::refresh() {
    const bool compressing = m_model.selection().mode() == WorkMode::Compress;
    const bool busy = m_model.job().isBusy();
    // Any mode other than Compress, History included, gets the extraction heading and, when idle,
    // the extraction panel.
    m_heading->setText(compressing ? QStringLiteral("压缩小设置") : QStringLiteral("解压小设置"));
    m_busy->setVisible(busy);
    m_compress->setVisible(!busy && compressing);
    m_extract->setVisible(!busy && !compressing);
}

} // namespace vondle
