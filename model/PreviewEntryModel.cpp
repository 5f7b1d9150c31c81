/*
 * Presents the preview's listing as a flat list model. With no filter a row is the listing's index
 * itself; with one, rows map through a list of matching indices that findMatches rebuilds inside a
 * model reset whenever the listing or the filter changes. A row's texts are produced only in data,
 * from the entry its row maps to.
 */
#include "PreviewEntryModel.h"

#include "PreviewState.h"
#include "records/ByteCount.h"

namespace vondle {

PreviewEntryModel::PreviewEntryModel(const PreviewState& preview, QObject* parent)
    : QAbstractListModel(parent)
    , m_preview(preview) {
    // A new listing makes every stored index meaningless, so matches are searched again over the
    // whole listing; the search sits between the reset calls so views never pair the old mapping
    // with the new entries.
    connect(&m_preview, &PreviewState::entriesChanged, this, [this] {
        beginResetModel();
        findMatches();
        endResetModel();
    });
}

void PreviewEntryModel::setFilter(const QString& text) {
    if (text == m_filter)
        return;
    // A filter that only grew matches among what the shorter one matched.
    const bool narrows = !m_filter.isEmpty() && text.contains(m_filter, Qt::CaseInsensitive);
    beginResetModel();
    m_filter = text;
    findMatches(narrows ? &m_matches : nullptr);
    endResetModel();
    Q_EMIT filterChanged(m_filter);
}

void PreviewEntryModel::findMatches(const QList<qsizetype>* candidates) {
    QList<qsizetype> matches;
    // With no filter the rows are the listing itself, so the match list is emptied rather than
    // filled with every index.
    if (m_filter.isEmpty()) {
        m_matches = matches;
        return;
    }
    const QList<ArchiveEntry>& entries = m_preview.entries();
    const auto consider = [&](qsizetype index) {
        if (entries.at(index).path.contains(m_filter, Qt::CaseInsensitive))
            matches.append(index);
    };
    if (candidates) {
        for (const qsizetype index : *candidates)
            consider(index);
    } else {
        for (qsizetype index = 0; index < entries.size(); ++index)
            consider(index);
    }
    m_matches = std::move(matches);
}

QModelIndex PreviewEntryModel::index(int row, int column, const QModelIndex& parent) const {
    // A child, a second column or an out-of-range row gets an invalid index; a valid one holds
    // only its row, which data later maps to an entry.
    if (parent.isValid() || column != 0 || row < 0 || row >= rowCount())
        return {};
    return createIndex(row, column);
}

int PreviewEntryModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return static_cast<int>(m_filter.isEmpty() ? m_preview.entries().size() : m_matches.size());
}

Qt::ItemFlags PreviewEntryModel::flags(const QModelIndex& index) const {
    const Qt::ItemFlags base = QAbstractListModel::flags(index);
    // Only real rows can be dragged; the invisible root keeps the base flags.
    return index.isValid() ? base | Qt::ItemIsDragEnabled : base;
}

QVariant PreviewEntryModel::data(const QModelIndex& index, int role) const {
    // Guards against an index kept from before a reset whose row now lies past the last row.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ArchiveEntry& entry = m_preview.entries().at(entryIndex(index.row()));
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
