/*
 * Shows a running job's progress and keeps each line in step with the model. The constructor
 * builds the widgets, connects each model signal to the refresh method for the lines it affects,
 * then calls every refresh once so the view starts from the current state. The elapsed-time row
 * runs on a single-shot timer. tick re-arms it through scheduleTick only while the widget is
 * visible; showEvent starts it and hideEvent stops it. The cancel button forwards straight to the
 * model's cancel, and refreshCancel disables it while cancelling is under way.
 */
#include "ui/cards/BusySettings.h"

#include "model/AppModel.h"
#include "model/JobState.h"
#include "model/StatusLine.h"
#include "records/ByteCount.h"
#include "records/ProgressTexts.h"
#include "ui/controls/Divider.h"
#include "ui/controls/Labels.h"
#include "ui/controls/MetricRow.h"
#include "ui/controls/ProgressBar.h"
#include "ui/controls/Spinner.h"
#include "ui/controls/StyledButton.h"
#include "ui/theme/Theme.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace vondle {

BusySettings::BusySettings(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("busySettings"));
    setMinimumHeight(Theme::Busy::minimumHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::Busy::spacing);
    // Both builders must run before the connect below, because the cancel button only exists once
    // addMetrics has created it.
    addProgress(*layout);
    addMetrics(*layout);
    connect(m_cancel, &StyledButton::clicked, &m_model, &AppModel::cancel);

    // Single-shot because each tick works out its own delay to the next whole second; the precise
    // timer type keeps that delay from being stretched, so the display turns over close to the
    // second.
    m_clock.setSingleShot(true);
    m_clock.setTimerType(Qt::PreciseTimer);
    connect(&m_clock, &QTimer::timeout, this, &BusySettings::tick);

    const JobState& job = m_model.job();
    connect(&job, &JobState::currentFileNameChanged, this, &BusySettings::refreshFile);
    connect(&job, &JobState::batchPositionChanged, this, &BusySettings::refreshFile);
    connect(&job, &JobState::progressChanged, this, &BusySettings::refreshProgress);
    connect(&m_model.statusLine(), &StatusLine::textChanged, this, &BusySettings::refreshStatus);
    connect(&job, &JobState::activityChanged, this, &BusySettings::refreshActivity);
    connect(&job, &JobState::cancellingChanged, this, &BusySettings::refreshCancel);
    // A new start time redraws the elapsed row at once; since QTimer::start restarts a running
    // timer, this never leaves two ticks pending.
    connect(&job, &JobState::startedAtChanged, this, &BusySettings::tick);
    // Signals report only changes, so each line is filled once here from the model's present
    // state.
    refreshFile();
    refreshProgress();
    refreshStatus();
    refreshActivity();
    refreshCancel();
}

// The file at work, the batch position, the bar with its percentage, the status and the bytes.
void BusySettings::addProgress(QVBoxLayout& layout) {
    const QColor muted = Theme::color.muted;
    m_fileName = Labels::make({}, Theme::font(Theme::TextRole::Body, Theme::Weight::Semibold),
                              Theme::color.text, this);
    m_fileName->setObjectName(QStringLiteral("busyFileName"));
    m_fileName->setWordWrap(true);
    // Caps the wrapped name at two lines of the label's own font, so a long name cannot push the
    // rest of the card down.
    m_fileName->setMaximumHeight(2 * QFontMetrics(m_fileName->font()).lineSpacing());
    m_batch = Labels::make({}, Theme::font(Theme::TextRole::Caption), muted, this);
    m_batch->setObjectName(QStringLiteral("busyBatchPosition"));

    m_bar = new ProgressBar(ProgressStyle(), this);
    m_bar->setObjectName(QStringLiteral("busyProgressBar"));
    m_percent =
        Labels::make({}, Theme::roundedFont(Theme::TextRole::Figure), Theme::color.text, this);
    m_percent->setObjectName(QStringLiteral("busyPercent"));
    m_spinner = new Spinner(ProgressStyle(), this);
    m_spinner->setObjectName(QStringLiteral("busySpinner"));
    auto* progressRow = new QHBoxLayout;
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->setSpacing(12);
    // The spinner and the bar share this row; refreshProgress shows the spinner only while no
    // fraction is known, and the bar and percent otherwise.
    progressRow->addWidget(m_spinner, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Stretch 1 gives the bar all the width the spinner and percent leave over.
    progressRow->addWidget(m_bar, 1);
    progressRow->addWidget(m_percent);

    m_status = Labels::make({}, Theme::font(Theme::TextRole::Body), muted, this);
    m_status->setObjectName(QStringLiteral("busyStatus"));
    m_status->setWordWrap(true);
    m_bytes = Labels::make({}, Theme::font(Theme::TextRole::Caption), muted, this);
    m_bytes->setObjectName(QStringLiteral("busyBytes"));

    layout.addWidget(m_fileName);
    layout.addWidget(m_batch);
    layout.addLayout(progressRow);
    layout.addWidget(m_status);
    layout.addWidget(m_bytes);
}

// Below a divider: speed, time left and time taken, and the cancel button.
void BusySettings::addMetrics(QVBoxLayout& layout) {
    auto* divider = new Divider(this);
    m_speed = new MetricRow(QStringLiteral("估算速度"), this);
    m_speed->setObjectName(QStringLiteral("busySpeed"));
    m_remaining = new MetricRow(QStringLiteral("估算剩余"), this);
    m_remaining->setObjectName(QStringLiteral("busyRemaining"));
    m_elapsed = new MetricRow(QStringLiteral("已用时间"), this);
    m_elapsed->setObjectName(QStringLiteral("busyElapsed"));

    m_cancel = new StyledButton(ButtonStyle::secondary().withFont(
                                    Theme::font(Theme::TextRole::Body, Theme::Weight::Medium)),
                                this);
    m_cancel->setObjectName(QStringLiteral("cancelJobButton"));
    m_cancel->setAccessibleName(QStringLiteral("取消当前任务"));

    layout.addWidget(divider);
    layout.addWidget(m_speed);
    layout.addWidget(m_remaining);
    layout.addWidget(m_elapsed);
    layout.addWidget(m_cancel);
}

QString BusySettings::byteLine(const AppModel& model) {
    const auto& activity = model.job().activity();
    // A caller can hide the line by testing isEmpty. The text is empty when there is no activity
    // snapshot, when either count is missing, or when the total is zero or negative; otherwise
    // both counts are formatted and joined with a slash.
    if (!activity || !activity->completedBytes || !activity->totalBytes ||
        *activity->totalBytes <= 0)
        return {};
    return formatByteCount(*activity->completedBytes) + QStringLiteral(" / ") +
           formatByteCount(*activity->totalBytes);
}

QString BusySettings::percentText(double fraction) {
    // Clamping first keeps out-of-range fractions in bounds: -0.2 gives "0%" and 1.3 gives "100%".
    // Because of floor, "100%" appears only at a full 1.0.
    const int whole = static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100));
    return QString::number(whole) + QLatin1Char('%');
}

void BusySettings::refreshFile() {
    const JobState& job = m_model.job();
    m_fileName->setText(job.currentFileName());
    m_fileName->setVisible(!job.currentFileName().isEmpty());
    // The batch label's visibility follows the raw position, not the prefixed text, which is never
    // empty.
    m_batch->setText(QStringLiteral("当前文件 ") + job.batchPosition());
    m_batch->setVisible(!job.batchPosition().isEmpty());
}

void BusySettings::refreshProgress() {
    const auto progress = m_model.job().progress();
    // Exactly one of spinner and bar-with-percent is visible at a time, chosen by whether the job
    // has a fraction.
    m_spinner->setVisible(!progress);
    m_bar->setVisible(progress.has_value());
    m_percent->setVisible(progress.has_value());
    // With no fraction the hidden bar keeps its last value until a new fraction arrives.
    if (!progress)
        return;
    m_bar->setFraction(*progress);
    m_percent->setText(percentText(*progress));
}

void BusySettings::refreshStatus() {
    m_status->setText(m_model.statusLine().text());
}

void BusySettings::refreshActivity() {
    const QString bytes = byteLine(m_model);
    m_bytes->setText(bytes);
    // Speed and remaining texts are set as given, even when empty; only the byte line hides
    // itself.
    m_bytes->setVisible(!bytes.isEmpty());
    m_speed->setValue(m_model.job().speedText());
    m_remaining->setValue(m_model.job().remainingText());
}

void BusySettings::refreshCancel() {
    const bool cancelling = m_model.job().isCancelling();
    m_cancel->setText(cancelling ? QStringLiteral("正在取消…") : QStringLiteral("取消任务"));
    m_cancel->setEnabled(!cancelling);
}

void BusySettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Redraws the elapsed row right away and, if a job has started, arms the clock again, since
    // ticks stop while hidden.
    tick();
}

void BusySettings::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // No ticks run while hidden; the next showEvent catches the display up.
    m_clock.stop();
}

void BusySettings::tick() {
    const auto& started = m_model.job().startedAt();
    // Without a start time the elapsed row is hidden and the clock stopped, so nothing keeps
    // ticking between jobs.
    m_elapsed->setVisible(started.has_value());
    if (!started) {
        m_clock.stop();
        return;
    }
    // Clamped at zero, so a start time later than now shows 0 rather than a negative duration.
    const qint64 elapsedMs = std::max<qint64>(0, started->msecsTo(QDateTime::currentDateTime()));
    // Integer division drops the partial second before the conversion: 61,999 ms shows as 61
    // seconds.
    m_elapsed->setValue(ProgressTexts::durationText(static_cast<double>(elapsedMs / 1000)));
    // Only a visible widget re-arms the clock, so a tick from startedAtChanged while hidden
    // updates the row without starting the timer.
    if (isVisible())
        scheduleTick();
}

void BusySettings::scheduleTick() {
    // The next whole second counted from the start, so the display turns over on the second.
    const qint64 elapsedMs =
        std::max<qint64>(0, m_model.job().startedAt()->msecsTo(QDateTime::currentDateTime()));
    // Precondition: startedAt is set, which tick checks before calling here. At 2,350 ms elapsed
    // the timer waits 650 ms and fires at 3,000; at exactly 3,000 it waits a full 1,000.
    m_clock.start(static_cast<int>(1000 - elapsedMs % 1000));
}

} // namespace vondle
