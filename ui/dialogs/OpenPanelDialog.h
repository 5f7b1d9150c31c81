#pragma once

#include "model/DesktopServices.h"

#include <QFileDialog>
#include <QStringList>

class QLineEdit;
class QPushButton;

namespace vondle {

// Qt's own file dialog set up for one of the model's panels. Where a panel takes files and
// folders together, the confirm button takes whatever is selected, folders included, and keeps
// its text whatever is selected; double-clicking a folder, or typing a folder's name and
// pressing Enter, still opens it. The other panels behave as Qt's dialog does.
class OpenPanelDialog final : public QFileDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OpenPanelDialog)

public:
    explicit OpenPanelDialog(const DesktopServices::OpenPanel& panel, QWidget* parent = nullptr);

    // The absolute paths the user confirmed.
    QStringList chosenPaths() const;

public Q_SLOTS:
    void accept() override;

private:
    void fitDetailColumns();
    void takeOverConfirmButton(const QString& text);
    void refreshConfirmButton();
    bool nameFieldOpensFolder() const;

    bool m_takesFolders;
    QLineEdit* m_nameField = nullptr;
    QPushButton* m_confirm = nullptr;
    QStringList m_chosen;
};

} // namespace vondle
