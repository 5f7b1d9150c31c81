/*
 * Assembles a vertical card from a history header, a waiting-request line and button, a status
 * label, a failed-items list with retry, the latest-result row and a placeholder. Each refresh
 * method owns a few of these widgets and is connected to the signals that can change them.
 * refreshLatest also calls refreshStatus and refreshBusy, because both read whether the history is
 * empty. The constructor runs refreshQueue, refreshFailed and refreshLatest once, so every part
 * starts consistent before any signal arrives.
 */
#include "ui/cards/ResultCard.h"

#include "model/AppModel.h"
#include "model/JobState.h"
#include "model/StatusLine.h"
#include "ui/cards/HistoryCardHeader.h"
#include "ui/controls/ElidedLabel.h"
#include "ui/controls/IconTile.h"
#include "ui/controls/Labels.h"
#include "ui/controls/StyledButton.h"
#include "ui/lists/FailedJobsView.h"
#include "ui/theme/IconLibrary.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vondle {

namespace {

// Shared factory for the secondary-style buttons; each caller sets the text itself, and the retry
// button gets its text from refreshFailed.
StyledButton* softButton(const QString& name, QWidget* parent) {
    auto* button = new StyledButton(ButtonStyle::secondary(), parent);
    button->setObjectName(name);
    return button;
}

} // namespace

ResultCard::ResultCard(AppModel& model, QWidget* parent)
    : Card(CardStyle::raised(Theme::Results::radius), parent)
    , m_model(model) {
    using namespace Theme::Results;
    setObjectName(QStringLiteral("resultCard"));

    m_queue = Labels::make({}, Theme::font(Theme::TextRole::Caption), Theme::color.muted, this);
    m_queue->setObjectName(QStringLiteral("finderQueueText"));
    m_processNext = softButton(QStringLiteral("processFinderRequestButton"), this);
    m_processNext->setText(QStringLiteral("处理下一个文件管理器请求"));
    connect(m_processNext, &StyledButton::clicked, &m_model, &AppModel::processNextFinderRequest);

    m_status = Labels::make({}, Theme::font(Theme::TextRole::Body), Theme::color.muted, this);
    m_status->setObjectName(QStringLiteral("resultStatus"));
    m_status->setWordWrap(true);

    m_failed = new FailedJobsView(m_model, this);
    m_retry = softButton(QStringLiteral("retryFailedButton"), this);
    connect(m_retry, &StyledButton::clicked, &m_model, &AppModel::retryFailed);

    m_placeholder = Labels::make(QStringLiteral("完成后，归档或解压目录会显示在这里。"),
                                 Theme::font(Theme::TextRole::Body), Theme::color.muted, this);
    m_placeholder->setObjectName(QStringLiteral("resultPlaceholder"));
    m_placeholder->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(spacing);
    layout->addWidget(new HistoryCardHeader(m_model, QStringLiteral("任务结果"),
                                            QStringLiteral("resultTitle"), this));
    layout->addWidget(m_queue);
    layout->addWidget(m_processNext, 0, Qt::AlignLeft);
    layout->addWidget(m_status);
    layout->addWidget(m_failed);
    layout->addWidget(m_retry, 0, Qt::AlignLeft);
    layout->addWidget(makeLatest());
    layout->addWidget(m_placeholder);

    // refreshQueue is also tied to the preview's showing and password signals and to the
    // selection's pending flag. canProcessFinderRequest is recomputed for the process button when
    // any of those change, not only when the queue does.
    const JobState& job = m_model.job();
    connect(&m_model, &AppModel::queuedFinderRequestsChanged, this, &ResultCard::refreshQueue);
    connect(&m_model.preview(), &PreviewState::showingChanged, this, &ResultCard::refreshQueue);
    connect(&m_model.preview(), &PreviewState::passwordAskChanged, this, &ResultCard::refreshQueue);
    connect(&m_model.selection(), &SelectionState::finderSelectionPendingChanged, this,
            &ResultCard::refreshQueue);
    connect(&m_model.statusLine(), &StatusLine::textChanged, this, &ResultCard::refreshStatus);
    connect(&job, &JobState::failedJobsChanged, this, &ResultCard::refreshFailed);
    connect(&job, &JobState::busyChanged, this, &ResultCard::refreshBusy);
    connect(&m_model.history(), &JobHistory::resultsChanged, this, &ResultCard::refreshLatest);
    refreshQueue();
    refreshFailed();
    // refreshStatus and refreshBusy get no direct first call; refreshLatest runs both.
    refreshLatest();
}

QWidget* ResultCard::makeLatest() {
    using namespace Theme::Results;
    m_latest = new QWidget(this);
    m_latest->setObjectName(QStringLiteral("latestResult"));
    auto* icon =
        new IconTile(QStringLiteral("archivebox"),
                     IconTileStyle::plain(IconLibrary::sizeForText(latestIconSize)), m_latest);
    m_latestName = new ElidedLabel(Theme::font(Theme::TextRole::Body, Theme::Weight::Semibold),
                                   Theme::color.text, m_latest);
    m_latestName->setObjectName(QStringLiteral("latestName"));
    m_latestName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_latestDetail =
        Labels::make({}, Theme::font(Theme::TextRole::Caption), Theme::color.muted, m_latest);
    m_latestDetail->setObjectName(QStringLiteral("latestDetail"));
    m_reveal = softButton(QStringLiteral("revealLatestButton"), m_latest);
    m_reveal->setText(QStringLiteral("在文件管理器中显示"));
    connect(m_reveal, &StyledButton::clicked, this, &ResultCard::revealLatest);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(latestTextSpacing);
    texts->addWidget(m_latestName);
    texts->addWidget(m_latestDetail);
    auto* layout = new QHBoxLayout(m_latest);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(latestSpacing);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addWidget(m_reveal, 0, Qt::AlignVCenter);
    return m_latest;
}

// The label and button show only while at least one request waits. For example, 2 waiting gives
// "…还有 2 个请求…". Enabling is left to canProcessFinderRequest, which refreshBusy also consults
// whenever the job's busy state changes.
void ResultCard::refreshQueue() {
    const qsizetype waiting = m_model.queuedFinderRequests().size();
    m_queue->setVisible(waiting > 0);
    m_processNext->setVisible(waiting > 0);
    m_queue->setText(QStringLiteral("文件管理器中还有 %1 个请求等待处理").arg(waiting));
    m_processNext->setEnabled(m_model.canProcessFinderRequest());
}

// An idle status line stays visible while the history holds results; it hides only when idle with
// an empty history.
void ResultCard::refreshStatus() {
    const StatusLine& status = m_model.statusLine();
    m_status->setText(status.text());
    m_status->setVisible(!status.isIdle() || !m_model.history().results().isEmpty());
}

// The retry text carries the count, so three failed items give "仅重试未完成的 3 项". With none, both
// widgets are hidden.
void ResultCard::refreshFailed() {
    const qsizetype failed = m_model.job().failedJobs().size();
    m_failed->setVisible(failed > 0);
    m_retry->setVisible(failed > 0);
    m_retry->setText(QStringLiteral("仅重试未完成的 %1 项").arg(failed));
}

// The placeholder shows only with an empty history and no running job, so it disappears as soon as
// a job starts.
void ResultCard::refreshBusy() {
    const bool busy = m_model.job().isBusy();
    m_processNext->setEnabled(m_model.canProcessFinderRequest());
    m_retry->setEnabled(!busy);
    m_placeholder->setVisible(m_model.history().results().isEmpty() && !busy);
}

// The first entry of results() is taken as the latest. With an empty history the labels keep their
// previous text, but the row is hidden.
void ResultCard::refreshLatest() {
    if (!m_model.history().results().isEmpty()) {
        const JobResult& latest = m_model.history().results().first();
        m_latestName->setText(QStringLiteral("上次完成 · ") + latest.name);
        m_latestDetail->setText(latest.savingsText());
        m_reveal->setAccessibleName(QStringLiteral("在文件管理器中显示 ") + latest.name);
    }
    m_latest->setVisible(!m_model.history().results().isEmpty());
    refreshStatus();
    refreshBusy();
}

// Checks emptiness again instead of relying on the hidden row, then reveals the same first result
// that refreshLatest displays.
void ResultCard::revealLatest() {
    if (!m_model.history().results().isEmpty())
        m_model.reveal(m_model.history().results().first().outputURL);
}

} // namespace vondle
