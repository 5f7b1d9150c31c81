#include "PreviewEntryModel.h"

#include "PreviewState.h"
#include "records/ByteCount.h"

namespace vondle {

PreviewEntryModel::PreviewEntryModel(const PreviewState& preview, QObject* parent)
    : QAbstractListModel(parent)
    , m_preview(preview) {
    connect(&m_preview, &PreviewState::entriesChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

QModelIndex PreviewEntryModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || column != 0 || row < 0 || row >= m_preview.entries().size())
        return {};
    return createIndex(row, column);
}

int PreviewEntryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_preview.entries().size());
}

QVariant PreviewEntryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ArchiveEntry& entry = m_preview.entries().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
    case PathRole:
        return entry.path;
    case SizeRole:
        return entry.size;
    case IsDirectoryRole:
        return entry.isDirectory;
    case Qt::AccessibleDescriptionRole:
    case SizeTextRole:
        // A compressed stream of one file need not say how large the file is.
        if (entry.isDirectory || entry.size == ArchiveEntry::unknownSize)
            return QString();
        return formatByteCount(entry.size);
    default:
        return {};
    }
}

} // namespace vondle
