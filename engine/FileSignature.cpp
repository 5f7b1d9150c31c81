/*
 * Records an item's identity and state from its stat result: device, inode, size and modification
 * time to the nanosecond, so a changed or replaced item no longer matches.
 */
#include "FileSignature.h"

namespace vondle {

FileSignature FileSignature::of(const struct stat& status) {
    return {static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino),
            static_cast<qint64>(status.st_size), static_cast<qint64>(status.st_mtim.tv_sec),
            static_cast<qint64>(status.st_mtim.tv_nsec)};
}

QString FileSignature::text() const {
    return QStringLiteral("%1:%2:%3:%4:%5")
        .arg(device)
        .arg(inode)
        .arg(size)
        .arg(modifiedSeconds)
        .arg(modifiedNanoseconds);
}

} // namespace vondle
