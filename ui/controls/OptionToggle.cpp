/*
 * Builds a titled switch row above a content widget and keeps three things in step: whether the
 * switch is enabled, whether the "unsupported" line shows, and whether the content shows. Every
 * path that changes the switch or the support state ends in refresh: the user's click, setOn and
 * setSupported. refresh derives all three from m_supported and the switch's checked state, so the
 * content shows only while the option is both supported and on.
 */
#include "ui/controls/OptionToggle.h"

#include "ui/controls/IconLabel.h"
#include "ui/controls/Labels.h"
#include "ui/controls/ToggleSwitch.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vondle {

OptionToggle::OptionToggle(const QString& title, const QString& iconName, QWidget* content,
                           QWidget* parent)
    : QWidget(parent)
    , m_switch(new ToggleSwitch(ToggleStyle(), this))
    , m_unsupported(Labels::make(QStringLiteral("此格式不支持") + title + QStringLiteral("。"),
                                 Theme::font(Theme::TextRole::Small), Theme::color.muted, this))
    , m_content(content) {
    using namespace Theme::Settings;
    m_switch->setAccessibleName(title);
    auto* label = new IconLabel(iconName, title,
                                Theme::font(Theme::TextRole::BodyLarge, Theme::Weight::Medium),
                                Theme::color.text, this);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(m_switch);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(toggleSpacing);
    layout->addLayout(row);
    layout->addWidget(m_unsupported);
    // Reparenting makes this widget the owner of the content, so it is deleted along with the
    // toggle.
    m_content->setParent(this);
    layout->addWidget(m_content);

    // refresh runs before switched is emitted, so listeners find the content already shown or
    // hidden. setOn does not pass through this handler, so it emits nothing.
    connect(m_switch, &ToggleSwitch::clicked, this, [this](bool on) {
        refresh();
        Q_EMIT switched(on);
    });
    refresh();
}

void OptionToggle::setOn(bool on) {
    m_switch->setChecked(on);
    refresh();
}

bool OptionToggle::isOn() const {
    return m_switch->isChecked();
}

void OptionToggle::setSupported(bool supported) {
    m_supported = supported;
    refresh();
}

void OptionToggle::refresh() {
    m_switch->setEnabled(m_supported);
    m_unsupported->setVisible(!m_supported);
    m_content->setVisible(m_supported && m_switch->isChecked());
}

} // namespace vondle
