#pragma once

#include <QAbstractListModel>

namespace vondle {

class AppModel;

// The model's failed batch items as rows for a list view: the name (last path component of the
// source) as the display text, the message in its own role. Selected rows copy as text, one line
// per item: the name, a tab, the message.
class FailedJobsModel final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FailedJobsModel)

public:
    enum Role { MessageRole = Qt::UserRole + 1, SourceRole, IdRole };

    explicit FailedJobsModel(AppModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    // The text the rows copy as, in row order whatever the order of `indexes`.
    QString copyText(const QModelIndexList& indexes) const;

private:
    AppModel& m_model;
};

} // namespace vondle
