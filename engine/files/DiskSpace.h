#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace vondle::DiskSpace {

// Every estimate adds this reserve to the bytes that will be written.
inline constexpr qint64 reserveBytes = 16 * 1024 * 1024;

// declaredBytes × multiplier + reserve, saturating; 0 for nothing declared. A multiplier of 0 or
// less counts as 1.
qint64 requiredSpace(qint64 declaredBytes, qint64 temporaryMultiplier = 1);

// The bytes available to an unprivileged writer on the volume holding `at`; the platform's
// error when it cannot be examined.
qint64 availableCapacity(const QString& at);

// Refuses with "磁盘空间不足：至少需要 … 可用空间" when `available` is below `needed`, or unknown
// and anything is needed.
void checkCapacity(std::optional<qint64> available, qint64 needed);

void ensureCapacity(const QString& at, qint64 needed);

} // namespace vondle::DiskSpace
