#pragma once

#include <QtGlobal>

#include <sys/stat.h>

namespace vondle {

// What identifies one version of an item: device, inode, size and modification time, taken from
// the item's own status (links not followed).
struct FileSignature {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    static FileSignature of(const struct stat& status);

    friend bool operator==(const FileSignature&, const FileSignature&) = default;
};

} // namespace vondle
