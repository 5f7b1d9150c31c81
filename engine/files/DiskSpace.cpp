/*
 * Estimates the room an operation needs and compares it with what the volume under a path offers,
 * refusing with an EngineError when it falls short. The arithmetic saturates at the qint64 maximum
 * instead of wrapping, so an oversized estimate reads as too much, never as too little.
 */
#include "engine/files/DiskSpace.h"

#include "engine/EngineError.h"
#include "engine/files/FileError.h"
#include "records/ByteCount.h"

#include <QFile>

#include <limits>
#include <sys/statvfs.h>

namespace vondle::DiskSpace {

qint64 requiredSpace(qint64 declaredBytes, qint64 temporaryMultiplier) {
    if (declaredBytes <= 0)
        return 0;
    const qint64 multiplier = temporaryMultiplier <= 0 ? 1 : temporaryMultiplier;
    qint64 product;
    qint64 sum;
    // Example: 1 GiB declared with multiplier 2 gives 2,147,483,648 plus the 16,777,216 reserve,
    // 2,164,260,864. On overflow the maximum is returned.
    if (__builtin_mul_overflow(declaredBytes, multiplier, &product) ||
        __builtin_add_overflow(product, reserveBytes, &sum))
        return std::numeric_limits<qint64>::max();
    return sum;
}

qint64 availableCapacity(const QString& at) {
    struct statvfs volume;
    if (::statvfs(QFile::encodeName(at).constData(), &volume) != 0)
        throwFileError("statvfs", at);
    qint64 bytes;
    // f_bavail counts the blocks free to unprivileged users in units of f_frsize; a product too
    // large for qint64 saturates.
    if (__builtin_mul_overflow(volume.f_bavail, volume.f_frsize, &bytes))
        return std::numeric_limits<qint64>::max();
    return bytes;
}

void checkCapacity(std::optional<qint64> available, qint64 needed) {
    // With capacity unknown, only a need of 0 or less passes.
    const bool tooLittle = available ? *available < needed : needed > 0;
    if (tooLittle)
        throw EngineError::invalidInput(QStringLiteral("磁盘空间不足：至少需要 ") +
                                        formatByteCount(needed) + QStringLiteral(" 可用空间"));
}

void ensureCapacity(const QString& at, qint64 needed) {
    checkCapacity(availableCapacity(at), needed);
}

} // namespace vondle::DiskSpace
