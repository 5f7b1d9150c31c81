#pragma once

#include "engine/NameCollision.h"
#include "engine/listing/ListingParser.h"
#include "engine/runner/EngineState.h"
#include "engine/runner/FailureContext.h"
#include "engine/runner/ProgressReporter.h"
#include "engine/unpack/ArchiveListing.h"
#include "engine/unpack/ChosenMembers.h"
#include "engine/unpack/CompressedTar.h"
#include "engine/unpack/ListedSizes.h"
#include "engine/unpack/ListingMemo.h"
#include "engine/unpack/UnpackWatchdog.h"

#include <QString>

#include <optional>
#include <stop_token>

namespace vondle {

class CompressorSession;
class UnpackBudget;
struct CompressorCommand;

// Unpacks one archive into a new folder, and tests archives. The user's disk only ever sees a
// complete, checked result or nothing: the archive is listed in the unpacking pass (every listing
// rule applies, and the unpacking ends the moment the listing is refused), free space is demanded
// for what the listing declares, the compressor writes only into a hidden staging folder beside
// the destination within a byte budget, the unpacked tree is checked on disk, and the result is
// published with one rename that never replaces anything, only after the listing passed. The
// staging folder goes, with whatever was written, on every path.
class ArchiveExtraction {
public:
    explicit ArchiveExtraction(CompressorSession& session, CapacityProbe probe = defaultProbe());

    // How a ZIP's names stored without a Unicode mark are read; Auto unless set. Unpacked
    // members get the decoded names before the on-disk check.
    void setNameEncoding(NameEncoding::Choice choice) { m_nameEncoding = choice; }
    // Where an unpacking of chosen members finds the archive's listing if it was read just
    // before and the archive is unchanged since; none unless set.
    void setMemo(const ListingMemo* memo) { m_memo = memo; }

    // Returns the published folder: `destination`, which must not exist yet, or with Renumber
    // the next free name when it is or becomes taken. With `members` (paths as the listing gives
    // them), only those are unpacked, a folder with everything below it; the whole listing is
    // still held to every rule first, and a path it does not contain is refused.
    QString extract(const QString& archive, const QString& destination, const QString& password,
                    const ProgressCallback& progress, std::stop_token stop = {},
                    NameCollision collision = NameCollision::Refuse,
                    const QStringList& members = {});

    // Succeeds when the compressor accepts the archive; for a compressed TAR, its compressed
    // layer and the TAR inside, which must also pass the listing rules.
    void test(const QString& archive, const QString& password, std::stop_token stop = {});

    // The on-disk gate for an unpacked tree below `root`: only plain files and folders, every
    // folder readable, at most 100,000 items and, when `byteLimit` is given, no more bytes in
    // files than that; with `sizes`, every file the listing named is there, of the size it
    // listed.
    static void validateExtractedTree(const QString& root, const CancellationPoll& poll,
                                      std::optional<qint64> byteLimit = std::nullopt,
                                      const ListedSizes* sizes = nullptr);

    static CapacityProbe defaultProbe();

private:
    // One unpacking into `output`, below the staging folder `stage`.
    struct Unpacking {
        const QString& archive;
        const QString& output;
        const QString& stage;
        const ProgressCallback& progress;
        const FailureContext& context;
        const OperationToken& operation;
    };

    // What an unpacking put below its output: the listing of what it unpacked, and the byte
    // limit for the on-disk check (the listing's total, when it declares every size).
    struct Unpacked {
        ParsedListing contents;
        std::optional<qint64> byteLimit;
    };

    // An archive the compressor reads as a file (ZIP, 7z, RAR, TAR, …), listed while it is
    // unpacked (see CompressorPair); `available` is what the destination's volume had free
    // before anything was written, which the listing's total must fit.
    Unpacked unpackListed(const Unpacking& unpacking, const QString& password,
                          qint64 available) const;
    // Only the chosen members of an archive the compressor reads as a file: listed first in full
    // (nothing is unpacked unless the whole listing passes and holds every chosen path), then
    // unpacked by name within the chosen members' total.
    Unpacked unpackChosen(const Unpacking& unpacking, const QString& password, qint64 available,
                          const ChosenMembers& chosen) const;
    // A TAR whose records or sparse members the compressor would write wrong, found so by the
    // listing beside the unpacking: what was unpacked goes, and the TAR is unpacked again in the
    // engine's way (see TarReading).
    Unpacked unpackOwnReading(const Unpacking& unpacking, const QString& password, qint64 available,
                              ParsedListing listing) const;
    // The compressor's command that unpacks with `arguments` into the unpacking's output.
    static CompressorCommand unpackerCommand(const Unpacking& unpacking, QStringList arguments,
                                             const QString& password,
                                             std::optional<qint64> totalBytes);
    // Demands room for `bytes` of what the destination had `available`, and says that the
    // unpacking of that many begins.
    static void begin(const Unpacking& unpacking, qint64 available, qint64 bytes);
    // What an unpacking within `budget` put below its output.
    static Unpacked unpackedWithin(ParsedListing contents, const UnpackBudget& budget);
    // Unpacks `file` (the archive, or what was decoded from it) as the compressor reads it.
    Unpacked unpackFile(const Unpacking& unpacking, const QString& file, const QString& password,
                        const ParsedListing& contents) const;
    // An archive in a compressed stream: a TAR's members, listed in the same pass (see
    // CompressedTar), or whatever else the stream holds.
    Unpacked unpackStream(const Unpacking& unpacking, StreamLayer::Format format,
                          qint64 layerBytes) const;
    // The TAR a stream held, unpacked in the pass that found it; or, when it holds records the
    // compressor would write as files, decoded and unpacked without them.
    Unpacked unpackedTar(const Unpacking& unpacking, const CompressedTar& stream,
                         const CompressedTar::Found& found) const;
    // Turns the condensed files of sparse members into the files themselves.
    void expandSparseMembers(const Unpacking& unpacking, const ParsedListing& contents) const;
    // A stream whose content needs a file to be read from (a cpio archive, a disc image, a TAR
    // with records to leave out): decoded into the staging folder, then unpacked from there.
    Unpacked unpackDecoded(const Unpacking& unpacking, const CompressedTar& stream) const;

    void testFile(const QString& file, const QString& password, const OperationToken& operation,
                  const QString& archive) const;
    void testStream(const QString& archive, StreamLayer::Format format,
                    const OperationToken& operation) const;

    ArchiveListing listing() const;

    CompressorSession& m_session;
    const CapacityProbe m_probe;
    NameEncoding::Choice m_nameEncoding = NameEncoding::Choice::Auto;
    const ListingMemo* m_memo = nullptr;
};

} // namespace vondle
