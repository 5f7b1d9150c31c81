#pragma once

#include <QAbstractListModel>
#include <QList>

namespace vondle {

class PreviewState;

// The preview's listing as rows for a list view, in the listing's order; reset whenever the
// listing is assigned or the filter changes. With a filter, the rows are the entries whose path
// holds the filter's text in any case. Nothing else is copied or precomputed: a listing may hold
// 100,000 entries, so a row's texts are made when a view asks for them, which it does for the
// rows it shows.
class PreviewEntryModel final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewEntryModel)

public:
    enum Role {
        PathRole = Qt::UserRole + 1, // the path as the archive stores it
        SizeRole,                    // bytes, as qint64
        IsDirectoryRole,
        SizeTextRole, // the size in the file-size style; empty for a folder, which shows none
    };

    explicit PreviewEntryModel(const PreviewState& preview, QObject* parent = nullptr);

    // A view placing its rows asks for every row's index once; answered without the two further
    // calls to rowCount and columnCount that the base class makes for each.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Rows can be chosen and dragged out (the view carries the unpacked files, not model data).
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Shows only the entries whose path contains `text`, case aside; an empty text shows all.
    void setFilter(const QString& text);
    const QString& filter() const { return m_filter; }
    // The listing's index of the entry a row shows.
    qsizetype entryIndex(int row) const { return m_filter.isEmpty() ? row : m_matches.at(row); }

Q_SIGNALS:
    void filterChanged(const QString& text);

private:
    // The rows for the filter, looked for among `candidates`, or in the whole listing.
    void findMatches(const QList<qsizetype>* candidates = nullptr);

    const PreviewState& m_preview;
    QString m_filter;
    QList<qsizetype> m_matches; // the listing's indices of the rows, while there is a filter
};

} // namespace vondle
