#pragma once

#include "engine/listing/ListingParser.h"
#include "engine/runner/CompressorCommand.h"
#include "engine/runner/CompressorPair.h"
#include "engine/runner/CompressorPipeline.h"
#include "engine/runner/EngineState.h"
#include "engine/unpack/UnpackWatchdog.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vondle {

class CompressorSession;

// How many bytes one unpacking run may write. A listing that declares the size of everything it
// will write is held to its total; otherwise (bzip2 and xz streams show no member, gzip's size is
// a forgeable claim, the outer layer of a compressed TAR is unknown) the run may use what the
// volume can spare above the space reserve, and no more.
class UnpackBudget {
public:
    static UnpackBudget forListing(const ParsedListing& listing, const QString& volume,
                                   const CapacityProbe& probe);
    static UnpackBudget ofFreeSpace(const QString& volume, const CapacityProbe& probe);

    qint64 bytes() const { return m_bytes; }
    // True when the budget is the listing's own total, which the unpacked tree must not exceed.
    bool declared() const { return m_declared; }

    // Runs one unpacking command within the budget: no file may grow beyond it (RLIMIT_FSIZE in
    // the child) and a watchdog ends the run once the volume is found below the reserve. Either
    // limit, like a file found beyond the budget in `output` after the compressor failed, ends in
    // "压缩包解压后过大". Other failures pass through unchanged.
    QByteArray run(const CompressorSession& session, CompressorCommand command,
                   const OperationToken& operation, const QString& output) const;
    // The same for a pipeline whose sink `writer` unpacks into `output`.
    QList<QByteArray> runPiped(const CompressorSession& session, const CompressorCommand& source,
                               QList<CompressorCommand> sinks, qsizetype writer,
                               const OperationToken& operation, const QString& output,
                               const CompressorPipeline::SinkJudge& judge) const;

    // Judges the listing while the unpacking runs: throws its refusal, or returns the total it
    // declares when it declares the size of everything that will be written.
    using Listed = std::function<std::optional<qint64>(const QByteArray& listing,
                                                       CompressorPair::Writer& unpacker)>;
    // Runs `unpacker`, which writes into `output`, beside `lister` (see CompressorPair): within
    // this budget until `listed` has accepted the listing, then within the listing's declared
    // total, to which the unpacker's file size is lowered at once. Returns the budget that held
    // the run at its end. The listing's verdict (what `listed` throws, the lister's failure)
    // passes through unchanged, also where a limit ended the unpacking meanwhile; a lister ended
    // by the watchdog, which never gave one, is "压缩包解压后过大".
    UnpackBudget runBeside(const CompressorSession& session, const CompressorCommand& lister,
                           CompressorCommand unpacker, const OperationToken& operation,
                           const QString& output, const Listed& listed) const;

    [[noreturn]] static void refuseTooLarge();

private:
    UnpackBudget(qint64 bytes, bool declared, QString volume, CapacityProbe probe);

    // RLIMIT_FSIZE for the writing child: one byte of headroom, so that a file of budget + 1
    // bytes proves the budget was exceeded while a file of exactly the budget is allowed.
    qint64 fileSizeLimit() const;
    // Runs `work` under the watchdog and turns what it threw into "压缩包解压后过大" when a
    // limit ended it.
    template <class Work>
    auto guarded(const CompressorSession& session, const QString& output, Work&& work) const;
    bool fileBeyondBudget(const QString& output) const;

    qint64 m_bytes;
    bool m_declared;
    QString m_volume;
    CapacityProbe m_probe;
};

} // namespace vondle
