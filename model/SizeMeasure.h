#pragma once

#include "Task.h"
#include "UiPoster.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <stop_token>

namespace vondle::SizeMeasure {

// Total size of the regular files among the locations and below them. Links are never followed,
// neither as inputs nor inside folders; unreadable items count 0. A stop request ends the walk
// early with the partial total.
qint64 measure(const QStringList& paths, std::stop_token stop = {});

// Measures on a worker, below the interactive work in priority, and hands the total to `apply`
// on the poster's thread unless a stop was requested meanwhile.
Task measureLater(UiPoster poster, QStringList paths, std::stop_token stop,
                  std::function<void(qint64)> apply);

// The size of the item itself; 0 for folders and unreadable items.
qint64 fileSize(const QString& path);

} // namespace vondle::SizeMeasure
