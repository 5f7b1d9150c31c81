#pragma once

#include <QString>
#include <QStringList>

#include <stop_token>

namespace vondle::SizeMeasure {

// Total size of the regular files among the locations and below them. Links are never followed,
// neither as inputs nor inside folders; unreadable items count 0. A stop request ends the walk
// early with the partial total.
qint64 measure(const QStringList& paths, std::stop_token stop = {});

// The size of the item itself; 0 for folders and unreadable items.
qint64 fileSize(const QString& path);

} // namespace vondle::SizeMeasure
