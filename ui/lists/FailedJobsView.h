#pragma once

#include <QListView>

class QAction;

namespace vondle {

class AppModel;
class FailedJobDelegate;
class FailedJobsModel;

// The failed batch items as a list that grows with its items up to a maximum height and then
// scrolls. Items can be selected (click, Shift and Ctrl, Ctrl+A); Ctrl+C or the context menu's
// "复制" copies the selected items' names and messages.
class FailedJobsView final : public QListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FailedJobsView)

public:
    explicit FailedJobsView(AppModel& model, QWidget* parent = nullptr);

    FailedJobsModel* rows() const { return m_rows; }
    QAction* copyAction() const { return m_copy; }
    // Puts the selected items on the clipboard as text.
    void copySelection();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    FailedJobsModel* m_rows;
    FailedJobDelegate* m_delegate;
    QAction* m_copy;
};

} // namespace vondle
