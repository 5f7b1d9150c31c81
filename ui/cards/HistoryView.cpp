/*
 * Shows the history's results as a card with a fixed header, an empty-state panel and a container
 * of rows; after each rebuild only one of the last two is visible. rebuildRows runs once on
 * construction and again on every resultsChanged. It deletes the container's direct children, then
 * creates one row per result in the order results() gives, with a divider between neighbours. Each
 * row's reveal button keeps its own copy of the output URL, so it acts on the result the row was
 * built from.
 */
#include "ui/cards/HistoryView.h"

#include "model/AppModel.h"
#include "ui/cards/HistoryCardHeader.h"
#include "ui/controls/Divider.h"
#include "ui/controls/ElidedLabel.h"
#include "ui/controls/IconTile.h"
#include "ui/controls/Labels.h"
#include "ui/controls/StyledButton.h"
#include "ui/theme/IconLibrary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vondle {

HistoryView::HistoryView(AppModel& model, QWidget* parent)
    : Card(CardStyle::raised(Theme::History::radius), parent)
    , m_model(model) {
    using namespace Theme::History;
    setObjectName(QStringLiteral("historyView"));

    m_rows = new QWidget(this);
    m_rows->setObjectName(QStringLiteral("historyRows"));
    // The rows layout has no margins and no spacing, so only the dividers separate one row from
    // the next.
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(spacing);
    layout->addWidget(new HistoryCardHeader(m_model, QStringLiteral("最近完成"),
                                            QStringLiteral("historyTitle"), this));
    // makeEmptyState assigns m_empty, which rebuildRows dereferences, so it has to be built before
    // the first rebuild below.
    layout->addWidget(makeEmptyState());
    layout->addWidget(m_rows);

    connect(&m_model.history(), &JobHistory::resultsChanged, this, &HistoryView::rebuildRows);
    rebuildRows();
}

// Any kind other than Compress gets the document icon.
QString HistoryView::iconFor(const JobResult& result) {
    return result.kind == JobKind::Compress ? QStringLiteral("archivebox")
                                            : QStringLiteral("arrow.down.doc");
}

// Both enum values return inside the switch. The empty string after it is reached only for a value
// outside the enum; the detail line then starts with " · ".
QString HistoryView::kindWord(JobKind kind) {
    switch (kind) {
    case JobKind::Compress:
        return QStringLiteral("压缩");
    case JobKind::Extract:
        return QStringLiteral("解压");
    }
    return {};
}

QWidget* HistoryView::makeEmptyState() {
    using namespace Theme::History;
    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("historyEmpty"));
    m_empty->setMinimumHeight(emptyMinimumHeight);
    auto* icon =
        new IconTile(QStringLiteral("clock.arrow.circlepath"),
                     IconTileStyle::plain(IconLibrary::sizeForText(emptyIconSize)), m_empty);
    auto* title = Labels::make(QStringLiteral("还没有完成的任务"),
                               Theme::font(Theme::TextRole::Lead, Theme::Weight::Semibold),
                               Theme::color.text, m_empty);
    auto* detail = Labels::make(QStringLiteral("压缩或解压完成后，会在这里留下可定位的结果。"),
                                Theme::font(Theme::TextRole::Body), Theme::color.muted, m_empty);
    detail->setAlignment(Qt::AlignHCenter);
    detail->setWordWrap(true);

    auto* layout = new QVBoxLayout(m_empty);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(emptySpacing);
    layout->addStretch(1);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(detail);
    layout->addStretch(1);
    return m_empty;
}

// Both text labels are elided and have an Ignored horizontal policy, so a long file name shortens
// instead of widening the card. The text column takes stretch 1 between the icon and the button.
// The detail reads like "压缩 · " followed by savingsText().
QWidget* HistoryView::makeRow(const JobResult& result, QWidget* parent) {
    using namespace Theme::History;
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("historyRow"));
    auto* icon =
        new IconTile(iconFor(result),
                     IconTileStyle::plain(IconLibrary::sizeForText(rowIconSize), rowIconBox), row);
    icon->setObjectName(QStringLiteral("historyRowIcon"));
    auto* name = new ElidedLabel(Theme::font(Theme::TextRole::BodyLarge, Theme::Weight::Medium),
                                 Theme::color.text, row);
    name->setObjectName(QStringLiteral("historyRowName"));
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    name->setText(result.name);
    auto* detail = new ElidedLabel(Theme::font(Theme::TextRole::Caption), Theme::color.muted, row);
    detail->setObjectName(QStringLiteral("historyRowDetail"));
    detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    detail->setText(kindWord(result.kind) + QStringLiteral(" · ") + result.savingsText());
    auto* reveal = new StyledButton(ButtonStyle::secondary(), row);
    reveal->setObjectName(QStringLiteral("historyRevealButton"));
    reveal->setText(QStringLiteral("显示"));
    reveal->setAccessibleDescription(result.name);
    // The init-capture copies outputURL rather than keeping result, whose list element goes away
    // on the next rebuild. The connection ends when either the button or the model is destroyed.
    connect(reveal, &StyledButton::clicked, &m_model,
            [this, url = result.outputURL] { m_model.reveal(url); });

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(rowTextSpacing);
    texts->addWidget(name);
    texts->addWidget(detail);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, rowPadding, 0, rowPadding);
    layout->setSpacing(rowSpacing);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addWidget(reveal, 0, Qt::AlignVCenter);
    return row;
}

// Only direct children are collected, which are the rows and dividers; the labels and buttons
// inside a row are deleted with it.
void HistoryView::rebuildRows() {
    // The old rows go at once, so that a test or a screen reader never finds two sets.
    const QList<QWidget*> old = m_rows->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* widget : old) {
        m_rowsLayout->removeWidget(widget);
        delete widget;
    }
    const QList<JobResult>& results = m_model.history().results();
    // A divider precedes every row but the first, so n results give n rows and n−1 dividers. For
    // example, three results give row, divider, row, divider, row.
    for (qsizetype i = 0; i < results.size(); ++i) {
        if (i > 0) {
            auto* divider = new Divider(m_rows);
            divider->setObjectName(QStringLiteral("historyDivider"));
            m_rowsLayout->addWidget(divider);
        }
        m_rowsLayout->addWidget(makeRow(results.at(i), m_rows));
    }
    // With no results, the empty panel takes the place of the row container rather than sitting
    // above an empty one.
    m_empty->setVisible(results.isEmpty());
    m_rows->setVisible(!results.isEmpty());
}

} // namespace vondle
