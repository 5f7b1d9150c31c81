#pragma once

#include "engine/listing/ListingParser.h"
#include "engine/runner/EngineState.h"
#include "engine/runner/FailureContext.h"
#include "engine/runner/ProgressReporter.h"
#include "engine/unpack/UnpackWatchdog.h"

#include <QString>

namespace vondle {

class CompressorSession;

// A compressed TAR (.tar.gz, .tgz, .tar.bz2, .tbz2, .tar.xz, .txz) read as one stream, never
// through an intermediate file: one confined child decompresses the outer layer to its standard
// output (the engine's own gzip decoder, vondle-inflate, for gzip; the compressor's "e -so" for
// the others) and the TAR is read from the pipe ("-si -ttar") by the compressor, or by two of
// them at once through a tee.
//
// Unpacking lists and unpacks in the same pass. That is safe by construction: the unpacking
// child may write only inside the staging folder (Landlock) and only what the volume can spare
// (the byte budget and the free-space watchdog), and the moment the listing breaks a rule every
// child is ended; the caller's staging folder goes with whatever was written, and nothing is
// published before the listing passed and the tree on disk was checked.
class CompressedTar {
public:
    CompressedTar(const CompressorSession& session, QString archive, CapacityProbe probe);

    // The TAR's members, through every listing rule. "无法读取 TAR.GZ 内容" when the stream
    // inside is not a TAR.
    ParsedListing list(const OperationToken& operation) const;
    // Succeeds when the compressed layer and the TAR in it are whole and the listing passes.
    void test(const OperationToken& operation) const;
    // What the compressed layer itself declares: the size of the TAR, when gzip or xz state it.
    ParsedListing layer(const OperationToken& operation) const;
    // Unpacks the TAR's members into `output`, below the staging folder `stage`, within what the
    // volume can spare; returns the TAR's listing, which passed every rule.
    ParsedListing unpack(const QString& output, const QString& stage,
                         std::optional<qint64> layerBytes, const ProgressCallback& progress,
                         const FailureContext& context, const OperationToken& operation) const;

private:
    const CompressorSession& m_session;
    const QString m_archive;
    const CapacityProbe m_probe;
};

} // namespace vondle
