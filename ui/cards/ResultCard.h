#pragma once

#include "ui/controls/Card.h"

class QLabel;

namespace vondle {

class AppModel;
class ElidedLabel;
class FailedJobsView;
class StyledButton;

// The card under the input card: file-manager requests that wait, the status line, the items
// of the last batch that did not finish (with a retry), and the latest finished job with a way
// to show it in the file manager.
class ResultCard final : public Card {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultCard)

public:
    explicit ResultCard(AppModel& model, QWidget* parent = nullptr);

private:
    QWidget* makeLatest();
    // Each part follows only what it shows.
    void refreshQueue();
    void refreshStatus();
    void refreshFailed();
    void refreshBusy();
    void refreshLatest();
    void revealLatest();

    AppModel& m_model;
    QLabel* m_queue = nullptr;
    StyledButton* m_processNext = nullptr;
    QLabel* m_status = nullptr;
    FailedJobsView* m_failed = nullptr;
    StyledButton* m_retry = nullptr;
    QWidget* m_latest = nullptr;
    ElidedLabel* m_latestName = nullptr;
    QLabel* m_latestDetail = nullptr;
    StyledButton* m_reveal = nullptr;
    QLabel* m_placeholder = nullptr;
};

} // namespace vondle
