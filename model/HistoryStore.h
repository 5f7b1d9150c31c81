#pragma once

#include "records/JobResult.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vondle::HistoryStore {

inline constexpr int capacity = 30;

// The default location: $XDG_DATA_HOME (or ~/.local/share) / Varnholt / history.json.
QString defaultLocation();

// The results in the file, at most the first 30 in file order; nothing when the file is missing,
// unreadable or malformed anywhere (one bad element spoils the whole file).
std::optional<QList<JobResult>> load(const QString& path);
std::optional<QList<JobResult>> decode(const QByteArray& json);

// Compact JSON: an array of objects with exactly the seven keys.
QByteArray encode(const QList<JobResult>& results);
// The restored history: the current results, then the cleared ones whose id is not among them,
// sorted newest first (stable, so current results win ties), at most 30.
QList<JobResult> mergeRestored(const QList<JobResult>& current, const QList<JobResult>& cleared);

// Creates the folder and replaces the file atomically. Returns the reason when it failed, worded
// as the engine's file errors are ("这是一个文件夹：/…/history.json").
std::optional<QString> save(const QString& path, const QList<JobResult>& results);

} // namespace vondle::HistoryStore
