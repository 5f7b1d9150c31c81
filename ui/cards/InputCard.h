#pragma once

#include "ui/controls/Card.h"

class QLabel;
class QVBoxLayout;

namespace vondle {

class AppModel;
class BorderlessButton;
class DropZone;
class InputListModel;
class InputListView;
class InputRowDelegate;
class StyledButton;
class ViewFlags;

// The first card of the workbench: what the next job works on. Empty, it invites a drop; with
// items, it lists them with their total size. The whole card takes dropped files.
class InputCard final : public Card {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputCard)

public:
    InputCard(AppModel& model, ViewFlags& flags, QWidget* parent = nullptr);

    void setCompact(bool compact);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeEmptyBody();
    QWidget* makeListBody();
    // The texts follow the mode and the selection; the buttons follow whether a job runs.
    void refreshTexts();
    void refreshEnabled();
    void refreshList();

    AppModel& m_model;
    ViewFlags& m_flags;
    QVBoxLayout* m_layout;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    StyledButton* m_add = nullptr;
    QWidget* m_emptyBody = nullptr;
    DropZone* m_zone = nullptr;
    QLabel* m_footnote = nullptr;
    QWidget* m_listBody = nullptr;
    InputListModel* m_rows = nullptr;
    InputListView* m_list = nullptr;
    InputRowDelegate* m_rowDelegate = nullptr;
    QLabel* m_total = nullptr;
    BorderlessButton* m_clear = nullptr;
};

} // namespace vondle
