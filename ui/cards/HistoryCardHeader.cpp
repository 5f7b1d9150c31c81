/*
 * Builds a card's header row: a semibold heading label on the left and a HistoryControls strip on
 * the right, both vertically centred, with a stretch between them.
 */
#include "ui/cards/HistoryCardHeader.h"

#include "ui/cards/HistoryControls.h"
#include "ui/controls/Labels.h"
#include "ui/theme/Theme.h"
#include "ui/theme/VarnholtColor.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vondle {

HistoryCardHeader::HistoryCardHeader(AppModel& model, const QString& title,
                                     const QString& titleName, QWidget* parent)
    : QWidget(parent) {
    auto* label =
        Labels::make(title, Theme::font(Theme::TextRole::Heading, Theme::Weight::Semibold),
                     Theme::color.text, this);
    label->setObjectName(titleName);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    // The stretch takes all spare width, so the controls stay flush right however long the title
    // is.
    layout->addStretch(1);
    layout->addWidget(new HistoryControls(model, this), 0, Qt::AlignVCenter);
}

} // namespace vondle
