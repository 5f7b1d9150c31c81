#pragma once

#include <QWidget>

namespace vondle {

class AppModel;
class StyledButton;

// The history's buttons in a card's header: "清除历史" while nothing waits to be restored, else
// "恢复记录" and "永久清除". None asks first: a clearing stays undoable until the permanent one.
class HistoryControls final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryControls)

public:
    explicit HistoryControls(AppModel& model, QWidget* parent = nullptr);

private:
    StyledButton* makeButton(const QString& name, const QString& text);
    void refresh();

    AppModel& m_model;
    StyledButton* m_restore;
    StyledButton* m_permanentlyClear;
    StyledButton* m_clear;
};

} // namespace vondle
