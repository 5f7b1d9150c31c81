#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace vondle {

class AppModel;
class MetricRow;
class ProgressBar;
class Spinner;
class StyledButton;

// The progress view that stands in for the settings while a job runs: what is being worked on,
// the bar and percentage (or a spinner while no fraction is known), status, bytes, speed,
// remaining and elapsed time, and the cancel button. Each model change updates only the lines
// it concerns; the elapsed time ticks once a second, on the second of the job's start.
class BusySettings final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusySettings)

public:
    explicit BusySettings(AppModel& model, QWidget* parent = nullptr);

    // "1 KB / 2 KB" for a snapshot with both counts and a total above 0, else an empty text.
    static QString byteLine(const AppModel& model);
    // The whole percent of a fraction, cut off: 0.999 gives "99%".
    static QString percentText(double fraction);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void addProgress(QVBoxLayout& layout);
    void addMetrics(QVBoxLayout& layout);
    void refreshFile();
    void refreshProgress();
    void refreshStatus();
    void refreshActivity();
    void refreshCancel();
    void tick();
    void scheduleTick();

    AppModel& m_model;
    QLabel* m_fileName;
    QLabel* m_batch;
    ProgressBar* m_bar;
    QLabel* m_percent;
    Spinner* m_spinner;
    QLabel* m_status;
    QLabel* m_bytes;
    MetricRow* m_speed;
    MetricRow* m_remaining;
    MetricRow* m_elapsed;
    StyledButton* m_cancel;
    QTimer m_clock;
};

} // namespace vondle
