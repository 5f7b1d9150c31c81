#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace vondle {

class AppModel;
class ElidedLabel;
class StyledButton;
class PreviewEntryModel;
class PreviewListView;

// The table of contents of one archive, over the main window for as long as the model's preview
// is showing: it opens when that becomes true and closes when it becomes false. "完成", Escape
// or the title bar's close button end the showing through the model's preview; the
// listing itself stays in the model. A search field narrows the rows to the paths that hold its
// text; Escape clears a search before it closes the sheet. Rows can be chosen as in a file
// manager (click, Shift, Ctrl, Ctrl+A); "解压所选" unpacks the chosen ones, a folder with
// everything below it. A double-click or Return opens a file with the desktop's application
// and narrows the search to a folder's contents. Chosen rows dragged out onto a file manager are
// unpacked on their own and dropped there.
class ArchivePreviewSheet final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArchivePreviewSheet)

public:
    ArchivePreviewSheet(AppModel& model, QWidget* window);

    PreviewListView* list() const { return m_list; }
    QWidget* placeholder() const { return m_placeholder; }
    QLineEdit* searchField() const { return m_search; }
    StyledButton* unpackButton() const { return m_unpack; }
    // The listing's paths of the chosen rows, in the listing's order.
    QStringList chosenMembers() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeSearchRow();
    QWidget* makePlaceholder();
    PreviewListView* makeList();
    void refreshShowing();
    void refreshRows();
    void refreshUnpack();
    void unpackChosen();
    void activated(const QModelIndex& index);
    void closedByUser();

    AppModel& m_model;
    QVBoxLayout* m_layout;
    ElidedLabel* m_title = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_count = nullptr;
    StyledButton* m_unpack = nullptr;
    QWidget* m_placeholder = nullptr;
    QLabel* m_placeholderTitle = nullptr;
    PreviewEntryModel* m_entries = nullptr;
    PreviewListView* m_list = nullptr;
    bool m_closingForModel = false;
};

} // namespace vondle
