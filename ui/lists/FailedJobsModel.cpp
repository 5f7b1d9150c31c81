/*
 * Presents the job state's failed items as a flat list model and reads every row straight from
 * failedJobs() rather than keeping a copy. Any change to the failed list resets the whole model,
 * so views drop their selection and measure every row again.
 */
#include "ui/lists/FailedJobsModel.h"

#include "model/AppModel.h"
#include "model/JobState.h"

#include <QFileInfo>
#include <QMimeData>

#include <algorithm>

namespace vondle {

FailedJobsModel::FailedJobsModel(AppModel& model, QObject* parent)
    : QAbstractListModel(parent)
    , m_model(model) {
    connect(&m_model.job(), &JobState::failedJobsChanged, this, [this] {
        // Nothing is held between begin and end; after the reset the rows are read afresh from the
        // job state.
        beginResetModel();
        endResetModel();
    });
}

int FailedJobsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_model.job().failedJobs().size());
}

QVariant FailedJobsModel::data(const QModelIndex& index, int role) const {
    // Guards against an index that is out of range for the current list.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FailedJob& job = m_model.job().failedJobs().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QFileInfo(job.source).fileName();
    case Qt::AccessibleTextRole:
        // Screen readers get the name followed by the message.
        return QString(QFileInfo(job.source).fileName() + QLatin1Char(' ') + job.message);
    case MessageRole:
        return job.message;
    case Qt::ToolTipRole:
    // The tooltip shows the full source path, not just its last component.
    case SourceRole:
        return job.source;
    case IdRole:
        return job.id;
    default:
        return {};
    }
}

Qt::ItemFlags FailedJobsModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QStringList FailedJobsModel::mimeTypes() const {
    return {QStringLiteral("text/plain")};
}

QMimeData* FailedJobsModel::mimeData(const QModelIndexList& indexes) const {
    auto* data = new QMimeData;
    data->setText(copyText(indexes));
    return data;
}

QString FailedJobsModel::copyText(const QModelIndexList& indexes) const {
    QList<int> rows;
    for (const QModelIndex& index : indexes) {
        // Indexes from another model are skipped. A row that appears several times in `indexes` is
        // copied once after the sort and unique.
        if (index.isValid() && index.model() == this)
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList lines;
    for (const int row : rows) {
        const QModelIndex at = index(row);
        // An item named a.zip with the message "bad header" copies as "a.zip", a tab, then "bad
        // header".
        lines << at.data(Qt::DisplayRole).toString() + QLatin1Char('\t') +
                     at.data(MessageRole).toString();
    }
    // Lines are joined without a trailing newline; with no valid rows the text is empty.
    return lines.join(QLatin1Char('\n'));
}

} // namespace vondle
