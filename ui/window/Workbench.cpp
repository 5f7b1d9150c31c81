/*
 * Lays out the compress and extract content. A leading column holds the input card above the
 * result card, beside the settings card, and both are aligned to the top. Compact mode is passed
 * on to the input and settings cards only.
 */
#include "ui/window/Workbench.h"

#include "ui/cards/InputCard.h"
#include "ui/cards/ResultCard.h"
#include "ui/cards/SettingsCard.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vondle {

Workbench::Workbench(AppModel& model, ViewFlags& flags, QWidget* parent)
    : QWidget(parent)
    , m_input(nullptr)
    , m_settings(nullptr) {
    using namespace Theme::Workbench;
    setObjectName(QStringLiteral("workbench"));
    // Made in reading order, which the Tab key follows: the leading column (the input card
    // and the results under it), then the settings.
    auto* leading = new QWidget(this);
    leading->setMinimumWidth(inputColumnMinimum);
    leading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_input = new InputCard(model, flags, leading);
    auto* results = new ResultCard(model, leading);
    m_settings = new SettingsCard(model, flags, this);
    auto* column = new QVBoxLayout(leading);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(m_input);
    column->addWidget(results);
    column->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // Stretch 1 against 0 gives all extra width to the leading column, which never narrows below
    // inputColumnMinimum, while the settings card keeps its preferred width.
    layout->addWidget(leading, 1, Qt::AlignTop);
    layout->addWidget(m_settings, 0, Qt::AlignTop);
}

void Workbench::setCompact(bool compact) {
    m_input->setCompact(compact);
    m_settings->setCompact(compact);
}

} // namespace vondle
