/*
 * A card with a mode-dependent heading and the busy panel, held at the top by a trailing stretch.
 * refresh runs at construction and whenever the mode or busy state changes. It picks the heading
 * text from the mode and shows the busy panel only while the model is busy. setCompact switches
 * the insets and spacing between a compact and a roomy size.
 */
#include "SettingsCard.h"

#include "BusySettings.h"
#include "Labels.h"
#include "model/AppModel.h"

#include <QVBoxLayout>

namespace vondle {

SettingsCard::SettingsCard(AppModel& model, ViewFlags& flags, QWidget* parent)
    : Card(parent)
    , m_model(model)
    , m_flags(flags)
    , m_layout(new QVBoxLayout(this))
    , m_heading(
          Labels::make({}, Theme::font(16, Theme::Weight::Semibold), VarnholtColor::ink(), this))
    , m_busy(new BusySettings(model, this)) {
    setObjectName(QStringLiteral("settingsCard"));
    setShadow(Theme::Card::shadow());
    setMinimumWidth(Theme::Workbench::settingsMinimum);
    setMaximumWidth(Theme::Workbench::settingsMaximum);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_heading->setObjectName(QStringLiteral("settingsHeading"));
    m_layout->addWidget(m_heading);
    m_layout->addWidget(m_busy);
    m_layout->addStretch(1);

    connect(&m_model, &AppModel::modeChanged, this, &SettingsCard::refresh);
    connect(&m_model, &AppModel::isBusyChanged, this, &SettingsCard::refresh);
    // Starts roomy, with 18-pixel spacing, until a caller asks for compact, which uses 12.
    setCompact(false);
    refresh();
}

void SettingsCard::setCompact(bool compact) {
    const int inset = Theme::Card::inset(compact);
    m_layout->setContentsMargins(inset, inset, inset, inset);
    m_layout->setSpacing(compact ? 12 : 18);
}

QSize SettingsCard::sizeHint() const {
    // The preferred width is always settingsIdeal, whatever the contents. The minimum and maximum
    // set in the constructor bound the actual size, and the height comes from the layout.
    return {Theme::Workbench::settingsIdeal, Card::sizeHint().height()};
}

void SettingsCard::refresh() {
    m_heading->setText(m_model.mode() == WorkMode::Compress ? QStringLiteral("压缩小设置")
                                                            : QStringLiteral("解压小设置"));
    m_busy->setVisible(m_model.isBusy());
}

} // namespace vondle
