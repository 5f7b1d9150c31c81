/*
 * Presents the selection's input paths as list rows and reads every path live from the selection
 * state. Whether a path is a folder is asked of the file system once and kept in m_directories
 * until the next inputsChanged resets the model.
 */
#include "ui/lists/InputListModel.h"

#include "model/AppModel.h"

#include <QFileInfo>

namespace vondle {

InputListModel::InputListModel(AppModel& model, QObject* parent)
    : QAbstractListModel(parent)
    , m_model(model) {
    connect(&m_model.selection(), &SelectionState::inputsChanged, this, [this] {
        beginResetModel();
        // Cleared inside the reset, so any path, even one that stays selected, is checked against
        // the file system again on its next query.
        m_directories.clear();
        endResetModel();
    });
}

int InputListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_model.selection().inputs().size());
}

QVariant InputListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const QString& path = m_model.selection().inputs().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Only the last path component is shown; the full path is in the tooltip.
        return QFileInfo(path).fileName();
    case Qt::ToolTipRole:
    case PathRole:
        return path;
    case IsDirectoryRole:
        return isDirectory(path);
    case Qt::AccessibleDescriptionRole:
        // The accessible description names the remove action for this row, in the same words the
        // remove button uses.
        return removeLabel(QFileInfo(path).fileName());
    default:
        return {};
    }
}

QString InputListModel::removeLabel(const QString& name) {
    return QStringLiteral("移除 ") + name;
}

bool InputListModel::isDirectory(const QString& path) const {
    // The cache is mutable because it is filled from the const data().
    const auto found = m_directories.constFind(path);
    if (found != m_directories.constEnd())
        return *found;
    // A link to a folder is shown as a file: links are never followed.
    const QFileInfo info(path);
    const bool directory = info.isDir() && !info.isSymLink();
    m_directories.insert(path, directory);
    return directory;
}

} // namespace vondle
