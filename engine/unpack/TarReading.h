#pragma once

#include "engine/listing/ListingParser.h"
#include "engine/listing/SparseMember.h"
#include "engine/runner/CompressorCommand.h"
#include "engine/runner/EngineState.h"
#include "engine/runner/FailureContext.h"
#include "engine/unpack/UnpackWatchdog.h"

#include <QList>
#include <QString>

namespace vondle {

class CompressorSession;
class UnpackBudget;

// What the compressor reads wrong in some TARs, and how the engine reads those right with its own
// TAR reader, vondle-tarscan: members that GNU tar stored sparse in pax records, which the
// compressor would write condensed, and records that describe members rather than being members
// (access lists, volume labels, …), which it would write as files of their own.
class TarReading {
public:
    // The reader, run confined on the TAR on its standard input, listing the sparse members.
    static CompressorCommand scanner(const FailureContext& context);
    // The sparse members of the TAR file `file`.
    static QList<SparseMember> sparseMembers(const CompressorSession& session, const QString& file,
                                             const FailureContext& context,
                                             const OperationToken& operation);
    // Gives the entries of the sparse members their real paths and sizes and holds the listing
    // to the rules again: safe paths, no collisions, the size limit. Throws "无法验证解压内容"
    // when a member is not in the listing.
    static void adopt(ParsedListing& listing, QList<SparseMember> members);
    // A listing that may hold sparse members, adopted after `scan` found them.
    template <class Scan>
    static void withSparseMembers(ParsedListing& listing, Scan&& scan) {
        if (listing.type == "tar" && listing.mayHoldPaxSparse)
            adopt(listing, scan());
    }

    // Unpacks the TAR file `file` into `output`, below the staging folder `stage`, without its
    // metadata records, within `budget`.
    static void unpackWithoutRecords(const CompressorSession& session, const QString& file,
                                     const UnpackBudget& budget, const QString& output,
                                     const QString& stage, const FailureContext& context,
                                     const OperationToken& operation);
};

} // namespace vondle
