#include "ui/dialogs/OpenPanelDialog.h"

#include "ui/dialogs/FileDetailsProxy.h"
#include "ui/theme/InterfaceLanguage.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>

namespace vondle {

namespace {

// The columns of the detail view, and room for the heading's margins and sort arrow.
constexpr int kindColumn = 2;
constexpr int dateColumn = 3;
constexpr int columnPadding = 28;
// Wide enough for every column of the detail view beside the places.
constexpr int minimumDialogWidth = 760;

} // namespace

OpenPanelDialog::OpenPanelDialog(const DesktopServices::OpenPanel& panel, QWidget* parent)
    : QFileDialog(parent, panel.title)
    , m_takesFolders(panel.chooseFiles && panel.chooseFolders) {
    // Qt's own dialog for every panel: it speaks the window's language whatever the desktop's,
    // and it can take files and folders together, which the desktop's dialogs cannot.
    setOption(DontUseNativeDialog);
    setProxyModel(new FileDetailsProxy(this));
    fitDetailColumns();
    if (!panel.chooseFiles && panel.chooseFolders) {
        setFileMode(Directory);
        setOption(ShowDirsOnly);
    } else {
        setFileMode(panel.multipleSelection ? ExistingFiles : ExistingFile);
    }
    // Without folder creation the dialog may not rename or delete anything either.
    setOption(ReadOnly, !panel.createFolders);
    setLabelText(Reject, QStringLiteral("取消"));
    m_nameField = findChild<QLineEdit*>();
    if (m_takesFolders)
        takeOverConfirmButton(panel.confirmText);
    else
        setLabelText(Accept, panel.confirmText);
}

QStringList OpenPanelDialog::chosenPaths() const {
    return m_takesFolders ? m_chosen : selectedFiles();
}

void OpenPanelDialog::accept() {
    if (!m_takesFolders || nameFieldOpensFolder()) {
        QFileDialog::accept();
        return;
    }
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty())
        return;
    const bool allThere = std::all_of(chosen.begin(), chosen.end(),
                                      [](const QString& path) { return QFileInfo::exists(path); });
    // A typed name that does not exist: Qt's accept tells the user which one.
    if (!allThere) {
        QFileDialog::accept();
        return;
    }
    m_chosen = chosen;
    QDialog::accept();
}

void OpenPanelDialog::fitDetailColumns() {
    // Qt sizes the columns for English kinds and dates; the Chinese ones are longer.
    const QString kind = QStringLiteral("纯文本文档");
    const QString date = InterfaceLanguage::locale().toString(
        QDateTime(QDate(2000, 12, 28), QTime(23, 59)), QLocale::ShortFormat);
    const auto trees = findChildren<QTreeView*>();
    for (QTreeView* tree : trees) {
        if (tree->model() != proxyModel())
            continue;
        const QFontMetrics metrics(tree->font());
        QHeaderView* header = tree->header();
        header->resizeSection(kindColumn, metrics.horizontalAdvance(kind) + columnPadding);
        header->resizeSection(dateColumn, metrics.horizontalAdvance(date) + columnPadding);
    }
    resize(size().expandedTo(QSize(minimumDialogWidth, 0)));
}

void OpenPanelDialog::takeOverConfirmButton(const QString& text) {
    auto* buttons = findChild<QDialogButtonBox*>();
    QPushButton* stock = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (!stock) {
        setLabelText(Accept, text);
        return;
    }
    // Qt's own accept button reads "Open" whenever a folder is selected, and Qt's accept then
    // opens the folder. A button of our own keeps its text and reaches accept() above.
    buttons->removeButton(stock);
    delete stock;
    m_confirm = buttons->addButton(text, QDialogButtonBox::AcceptRole);
    m_confirm->setDefault(true);
    for (const auto* view : findChildren<QAbstractItemView*>()) {
        if (view->model() == proxyModel())
            connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                    &OpenPanelDialog::refreshConfirmButton, Qt::UniqueConnection);
    }
    if (m_nameField)
        connect(m_nameField, &QLineEdit::textChanged, this, &OpenPanelDialog::refreshConfirmButton);
    refreshConfirmButton();
}

void OpenPanelDialog::refreshConfirmButton() {
    m_confirm->setEnabled(!selectedFiles().isEmpty());
}

bool OpenPanelDialog::nameFieldOpensFolder() const {
    // Enter in the name field. Selecting never writes a folder's name there (Qt leaves folders
    // out of it in this mode), so a folder named there was typed, and a typed folder opens, as
    // in any file dialog. The confirm button takes the focus when clicked: it adds.
    if (!m_nameField || !m_nameField->hasFocus())
        return false;
    const QString typed = m_nameField->text().trimmed();
    if (typed.isEmpty() || typed.startsWith(QLatin1Char('"')))
        return false;
    return QFileInfo(directory().absoluteFilePath(typed)).isDir();
}

} // namespace vondle
