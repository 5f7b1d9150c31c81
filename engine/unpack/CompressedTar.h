#pragma once

#include "engine/listing/ListingParser.h"
#include "engine/runner/EngineState.h"
#include "engine/runner/FailureContext.h"
#include "engine/runner/ProgressReporter.h"
#include "engine/unpack/StreamLayer.h"
#include "engine/unpack/UnpackWatchdog.h"

#include <QString>

namespace vondle {

class CompressorSession;

// An archive or file wrapped in one compressed stream (gzip, bzip2, xz, zstd, compress, LZMA,
// lzip) read as that stream, never through an intermediate file where it holds a TAR: one
// confined child decodes the stream to its standard output (the engine's own decoder for gzip
// and lzip, the compressor's "e -so" for the others) and the TAR is read from the pipe ("-si
// -ttar") by the compressor, or by two of them at once through a tee.
//
// Unpacking lists and unpacks in the same pass. That is safe by construction: the unpacking
// child may write only inside the staging folder (Landlock) and only what the volume can spare
// (the byte budget and the free-space watchdog), and the moment the listing breaks a rule every
// child is ended; the caller's staging folder goes with whatever was written, and nothing is
// published before the listing passed and the tree on disk was checked.
//
// A stream whose name says it holds a TAR (.tar.gz, .tlz, …) must hold one ("无法读取 TAR.GZ
// 内容" otherwise); any other stream is looked into, and when it holds no TAR the caller learns
// what it holds instead, before anything was written.
class CompressedTar {
public:
    // What a run found in the stream: a TAR and its listing, or what else the stream holds.
    struct Found {
        StreamLayer::Inner inner = StreamLayer::Inner::Tar;
        ParsedListing tar;
        // The compressor could not read the TAR as it streamed (it holds records the compressor
        // writes as files of their own, in the way of members, or members it reads only from a
        // file); a decoded copy is to be read instead. Nothing is listed.
        bool misread = false;
    };

    // `names` reads the TAR's names stored in a legacy code page, as for a plain TAR.
    CompressedTar(const CompressorSession& session, QString archive, StreamLayer::Format format,
                  CapacityProbe probe, NameEncoding::Choice names = NameEncoding::Choice::Auto);

    // The TAR's members, through every listing rule.
    Found list(const OperationToken& operation) const;
    // Succeeds when the compressed layer and the TAR in it are whole and the listing passes; a
    // stream that holds no TAR is not tested here and says what it holds.
    Found test(const OperationToken& operation) const;
    // What the compressed layer itself declares: the size of the TAR, where gzip or xz state it.
    ParsedListing layer(const OperationToken& operation) const;
    // Unpacks the TAR's members into `output`, below the staging folder `stage`, within what the
    // volume can spare; returns the TAR's listing, which passed every rule.
    Found unpack(const QString& output, const QString& stage, std::optional<qint64> layerBytes,
                 const ProgressCallback& progress, const FailureContext& context,
                 const OperationToken& operation) const;
    // The sparse members of the TAR in the stream (see TarReading).
    QList<SparseMember> sparseMembers(const FailureContext& context,
                                      const OperationToken& operation) const;
    // Decodes the whole stream into the new file `file`, below the staging folder `stage`,
    // within what the volume can spare.
    void decodeTo(const QString& file, const QString& stage, const FailureContext& context,
                  const OperationToken& operation) const;

    const QString& archive() const { return m_archive; }
    StreamLayer::Format format() const { return m_format; }

private:
    // Whether the name says the stream holds a TAR, which it then must.
    bool namedTar() const;
    ParsedListing parsedTar(const QByteArray& text) const;

    const CompressorSession& m_session;
    const QString m_archive;
    const StreamLayer::Format m_format;
    const CapacityProbe m_probe;
    const NameEncoding::Choice m_names;
};

} // namespace vondle
