#pragma once

#include <QAbstractListModel>
#include <QHash>

namespace vondle {

class AppModel;

// The model's selection as rows for a list view. A row is a folder or a file by what the file
// system says when the row is first drawn (the selection holds plain paths); the answer is kept
// until the selection changes.
class InputListModel final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputListModel)

public:
    enum Role { PathRole = Qt::UserRole + 1, IsDirectoryRole };

    explicit InputListModel(AppModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The remove button's accessible text for a row's item.
    static QString removeLabel(const QString& name);

private:
    bool isDirectory(const QString& path) const;

    AppModel& m_model;
    mutable QHash<QString, bool> m_directories;
};

} // namespace vondle
