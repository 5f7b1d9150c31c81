/*
 * Builds a FileSignature from a stat result, copying device, inode, size and nanosecond
 * modification time into fixed-width fields that compare with ==.
 */
#include "engine/pack/FileSignature.h"

namespace vondle {

FileSignature FileSignature::of(const struct stat& status) {
    return {static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino),
            static_cast<qint64>(status.st_size), static_cast<qint64>(status.st_mtim.tv_sec),
            static_cast<qint64>(status.st_mtim.tv_nsec)};
}

} // namespace vondle
