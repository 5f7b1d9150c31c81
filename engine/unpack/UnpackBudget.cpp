/*
 * Gives one unpacking run a byte budget, taken from a listing's declared total or from the
 * volume's free space above the reserve, and runs compressor commands within it. Each run gives
 * the writing child a file size limit from the budget and keeps an UnpackWatchdog on the volume
 * for the whole run. A failure becomes the too-large refusal only when the watchdog tripped or a
 * regular file in the output exceeds the budget. runBeside starts with this budget and switches to
 * the listing's total once the listing callback returns one.
 */
#include "engine/unpack/UnpackBudget.h"

#include "engine/EngineError.h"
#include "engine/EngineMessages.h"
#include "engine/files/DiskSpace.h"
#include "engine/files/TreeWalker.h"
#include "engine/runner/CompressorSession.h"

#include <limits>

namespace vondle {

// Negative sizes become 0: free space 100 bytes below the reserve gives a budget of 0 and a file
// size limit of 1.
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
    // The probe may return less than the reserve; the constructor clamps the difference to 0.
    return {probe(volume) - DiskSpace::reserveBytes, false, volume, probe};
}

void UnpackBudget::refuseTooLarge() {
    throw EngineError::invalidInput(EngineMessages::unpacksTooLarge());
}

qint64 UnpackBudget::fileSizeLimit() const {
    qint64 limit;
    // Saturates at the largest qint64; a budget of 1000 gives a limit of 1001.
    if (__builtin_add_overflow(m_bytes, 1, &limit))
        limit = std::numeric_limits<qint64>::max();
    return limit;
}

template <class Work>
auto UnpackBudget::guarded(const CompressorSession& session, const QString& output,
                           Work&& work) const {
    // Made before the work starts so the whole run is watched; its destructor stops the polling
    // thread when the call returns or throws.
    UnpackWatchdog watchdog(session, m_volume, m_probe);
    decltype(work()) result;
    try {
        result = work();
    } catch (const EngineError& error) {
        // A cancellation is passed on as it is and never turned into a size refusal.
        if (error.kind() == EngineError::Kind::Cancelled)
            throw;
        if (watchdog.tripped() || fileBeyondBudget(output))
            refuseTooLarge();
        throw;
    }
    // Work that returned normally is still refused if the watchdog killed a child during it.
    if (watchdog.tripped())
        refuseTooLarge();
    return result;
}

QByteArray UnpackBudget::run(const CompressorSession& session, CompressorCommand command,
                             const OperationToken& operation, const QString& output) const {
    command.fileSizeLimit = fileSizeLimit();
    return guarded(session, output, [&] { return session.run(command, operation); });
}

QList<QByteArray> UnpackBudget::runPiped(const CompressorSession& session,
                                         const CompressorCommand& source,
                                         QList<CompressorCommand> sinks, qsizetype writer,
                                         const OperationToken& operation, const QString& output,
                                         const CompressorPipeline::SinkJudge& judge) const {
    // Only the sink that writes into `output` gets the limit.
    sinks[writer].fileSizeLimit = fileSizeLimit();
    return guarded(session, output,
                   [&] { return session.runPiped(source, sinks, operation, judge); });
}

namespace {

// The listing's own verdict, carried past the checks that read the unpacking's failure.
struct Verdict {
    // A type of its own, so the handlers below that judge the unpacking's failure never catch or
    // rename the listing's refusal.
    EngineError error;
};

} // namespace

UnpackBudget UnpackBudget::runBeside(const CompressorSession& session,
                                     const CompressorCommand& lister, CompressorCommand unpacker,
                                     const OperationToken& operation, const QString& output,
                                     const Listed& listed) const {
    unpacker.fileSizeLimit = fileSizeLimit();
    std::optional<UnpackBudget> declared;
    const auto accept = [&](const QByteArray& listing, CompressorPair::Writer& writer) {
        std::optional<qint64> total;
        try {
            total = listed(listing, writer);
        } catch (const EngineError& error) {
            throw Verdict{error};
        }
        // No declared total: the run stays under this budget.
        if (!total)
            return;
        declared = UnpackBudget(*total, true, m_volume, m_probe);
        writer.limitFileSize(declared->fileSizeLimit());
    };
    UnpackWatchdog watchdog(session, m_volume, m_probe);
    try {
        session.runBeside(lister, unpacker, operation, accept);
    } catch (const Verdict& verdict) {
        throw verdict.error;
    } catch (const CompressorPair::ReaderFailed& failed) {
        if (watchdog.tripped())
            refuseTooLarge();
        throw failed.error;
    } catch (const EngineError& error) {
        if (error.kind() == EngineError::Kind::Cancelled)
            throw;
        // The output is checked against the budget in force when the run failed: the declared one
        // once accepted.
        if (watchdog.tripped() || declared.value_or(*this).fileBeyondBudget(output))
            refuseTooLarge();
        throw;
    }
    if (watchdog.tripped())
        refuseTooLarge();
    return declared.value_or(*this);
}

bool UnpackBudget::fileBeyondBudget(const QString& output) const {
    TreeWalker walker(output);
    TreeWalker::Item item;
    while (walker.next(item)) {
        // Only regular files count, and strictly above the budget, so a file of exactly the budget
        // passes.
        if (S_ISREG(item.status->st_mode) && item.status->st_size > m_bytes)
            return true;
    }
    return false;
}

} // namespace vondle
