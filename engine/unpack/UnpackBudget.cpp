#include "engine/unpack/UnpackBudget.h"

#include "engine/EngineError.h"
#include "engine/EngineMessages.h"
#include "engine/files/DiskSpace.h"
#include "engine/files/TreeWalker.h"
#include "engine/runner/CompressorSession.h"

#include <limits>

namespace vondle {

UnpackBudget::UnpackBudget(qint64 bytes, bool declared, QString volume, CapacityProbe probe)
    : m_bytes(std::max<qint64>(0, bytes))
    , m_declared(declared)
    , m_volume(std::move(volume))
    , m_probe(std::move(probe)) {}

UnpackBudget UnpackBudget::forListing(const ParsedListing& listing, const QString& volume,
                                      const CapacityProbe& probe) {
    if (!listing.declaresAllSizes)
        return ofFreeSpace(volume, probe);
    return {listing.totalBytes, true, volume, probe};
}

UnpackBudget UnpackBudget::ofFreeSpace(const QString& volume, const CapacityProbe& probe) {
    return {probe(volume) - DiskSpace::reserveBytes, false, volume, probe};
}

void UnpackBudget::refuseTooLarge() {
    throw EngineError::invalidInput(EngineMessages::unpacksTooLarge());
}

QByteArray UnpackBudget::run(const CompressorSession& session, CompressorCommand command,
                             const OperationToken& operation, const QString& output) const {
    // One byte of headroom: a file that reaches budget + 1 bytes proves the budget was exceeded,
    // while a file of exactly the budget is allowed.
    qint64 limit;
    if (__builtin_add_overflow(m_bytes, 1, &limit))
        limit = std::numeric_limits<qint64>::max();
    command.fileSizeLimit = limit;
    UnpackWatchdog watchdog(session, m_volume, m_probe);
    QByteArray result;
    try {
        result = session.run(command, operation);
    } catch (const EngineError& error) {
        if (error.kind() == EngineError::Kind::Cancelled)
            throw;
        if (watchdog.tripped() || fileBeyondBudget(output))
            refuseTooLarge();
        throw;
    }
    if (watchdog.tripped())
        refuseTooLarge();
    return result;
}

bool UnpackBudget::fileBeyondBudget(const QString& output) const {
    TreeWalker walker(output);
    TreeWalker::Item item;
    while (walker.next(item)) {
        if (S_ISREG(item.status->st_mode) && item.status->st_size > m_bytes)
            return true;
    }
    return false;
}

} // namespace vondle
