#pragma once

#include <QDialog>

class QListView;
class QVBoxLayout;

namespace vondle {

class AppModel;
class ElidedLabel;
class PreviewEntryModel;

// The table of contents of one archive, over the main window for as long as the model's preview
// is showing: it opens when that becomes true and closes when it becomes false. "完成", Escape
// or the title bar's close button end the showing through the model's preview; the
// listing itself stays in the model. The sheet only reads: it keeps no state of its own.
class ArchivePreviewSheet final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArchivePreviewSheet)

public:
    ArchivePreviewSheet(AppModel& model, QWidget* window);

    QListView* list() const { return m_list; }
    QWidget* placeholder() const { return m_placeholder; }

private:
    QWidget* makeHeader();
    QWidget* makePlaceholder();
    QListView* makeList();
    void refreshShowing();
    void refreshEntries();
    void closedByUser();

    AppModel& m_model;
    QVBoxLayout* m_layout;
    ElidedLabel* m_title = nullptr;
    QWidget* m_placeholder = nullptr;
    PreviewEntryModel* m_entries = nullptr;
    QListView* m_list = nullptr;
    bool m_closingForModel = false;
};

} // namespace vondle
