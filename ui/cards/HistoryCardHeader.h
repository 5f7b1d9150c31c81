#pragma once

#include <QWidget>

namespace vondle {

class AppModel;

// The header of a card that shows finished jobs: its title on the left, the history's buttons
// on the right.
class HistoryCardHeader final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryCardHeader)

public:
    // The title label is named `titleName`, for the tests and the accessibility tree.
    HistoryCardHeader(AppModel& model, const QString& title, const QString& titleName,
                      QWidget* parent = nullptr);
};

} // namespace vondle
