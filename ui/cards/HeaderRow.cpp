/*
 * Shows the title and subtitle for the current work mode, with an engine badge at the far right.
 * refresh runs at construction and on each mode change; it picks the texts through headingFor and
 * shows the badge only when the model reports the engine unavailable.
 */
#include "ui/cards/HeaderRow.h"

#include "model/AppModel.h"
#include "ui/controls/EngineBadge.h"
#include "ui/controls/Labels.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vondle {

namespace {

struct Heading {
    const char16_t* title;
    const char16_t* subtitle;
};

Heading headingFor(WorkMode mode) {
    switch (mode) {
    case WorkMode::Extract:
        return {u"轻松打开压缩包", u"选择压缩包，安全解压到本机。"};
    case WorkMode::History:
        return {u"任务记录", u"最近完成的任务，随时找回。"};
    case WorkMode::Compress:
        break;
    }
    // Compress breaks out of the switch to reach this shared return, which also covers any value
    // the switch does not name.
    return {u"让文件轻一点", u"打包、压缩，轻松收好。"};
}

} // namespace

HeaderRow::HeaderRow(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_title(Labels::make({}, Theme::roundedFont(Theme::TextRole::Title), Theme::color.text, this))
    , m_subtitle(Labels::make({}, Theme::font(Theme::TextRole::Body), Theme::color.muted, this))
    , m_badge(new EngineBadge(BadgeStyle(), this)) {
    setObjectName(QStringLiteral("headerRow"));
    m_title->setObjectName(QStringLiteral("headerTitle"));
    m_subtitle->setObjectName(QStringLiteral("headerSubtitle"));

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(Theme::Header::spacing);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(texts);
    // The stretch pushes the badge against the right edge, whatever the length of the texts.
    layout->addStretch(1);
    layout->addWidget(m_badge, 0, Qt::AlignVCenter);

    connect(&m_model.selection(), &SelectionState::modeChanged, this, &HeaderRow::refresh);
    refresh();
}

void HeaderRow::refresh() {
    const Heading heading = headingFor(m_model.selection().mode());
    m_title->setText(QString::fromUtf16(heading.title));
    m_subtitle->setText(QString::fromUtf16(heading.subtitle));
    // Engine availability is read only here, so it is checked again on mode changes, not when it
    // changes on its own.
    m_badge->setVisible(!m_model.engineAvailable());
}

} // namespace vondle
