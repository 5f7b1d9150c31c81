#pragma once

#include "engine/listing/ListingParser.h"
#include "engine/runner/CompressorCommand.h"
#include "engine/runner/EngineState.h"
#include "engine/runner/FailureContext.h"
#include "engine/unpack/UnpackWatchdog.h"
#include "records/ArchiveEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <stop_token>

namespace vondle {

class CompressedTar;
class CompressorSession;
class ListingMemo;

// Reads an archive's table of contents without unpacking it, through the rules of ListingParser,
// which also guard every extraction. A compressed TAR is listed through a pipe from its
// decompressed layer (see CompressedTar); nothing is written.
class ArchiveListing {
public:
    explicit ArchiveListing(CompressorSession& session, CapacityProbe probe = defaultProbe());

    // How a ZIP's names stored without a Unicode mark are read; Auto unless set.
    void setNameEncoding(NameEncoding::Choice choice) { m_nameEncoding = choice; }

    // Where list() keeps what it read, for an unpacking of some members to come; none unless set.
    void setMemo(ListingMemo* memo) { m_memo = memo; }

    // One operation of its own.
    QList<ArchiveEntry> list(const QString& archive, const QString& password,
                             std::stop_token stop = {});
    // The listing inside an operation that began elsewhere (extraction, test), with what it says
    // about its sizes, for unpacking budgets. An archive in a compressed stream is listed by
    // what the stream holds: a TAR's members, a cpio archive's or disc image's members (decoded
    // into a temporary staging folder first), or the one file it is.
    ParsedListing inspect(const QString& archive, const QString& password,
                          const OperationToken& operation) const;
    // The compressor's listing of `file`, which is `archive` or what was decoded from it; every
    // failure names `archive`.
    ParsedListing inspectFile(const QString& file, const QString& password,
                              const OperationToken& operation, const QString& archive) const;
    // The compressor's listing text of `archive` through every rule that needs no further run:
    // the parser's, a later volume of a split set, a password an encrypted ZIP cannot take. A
    // TAR whose own headers are still to be read (see TarReading) is not finished here.
    ParsedListing screen(const QByteArray& text, const QString& password,
                         const QString& archive) const;
    // The compressor's listing of `file`, as inspectFile runs it; its failure on a later volume
    // of a split set, which only the first volume opens, is told as that.
    static CompressorCommand listingCommand(const QString& file, const QString& password,
                                            const QString& archive);
    // A stream that holds a cpio archive or a disc image, listed from a decoded copy.
    ParsedListing inspectDecoded(const CompressedTar& stream,
                                 const OperationToken& operation) const;

    // The listing of an lzip stream of one file, which the compressor cannot read: the file, of
    // a size the stream does not state.
    static ParsedListing lzipFile(const QString& archive);
    // The name of what a compressed stream decodes to: the archive's name without its last
    // extension.
    static QString decodedName(const QString& archive);

    static CapacityProbe defaultProbe();

    // Refuses a path that is not there ("压缩文件不存在"), a folder (the compressor would read
    // every archive inside it as if it were one) and a pipe, socket or device (it would wait on
    // it for ever). Called before any child starts.
    static void requireArchiveFile(const QString& archive);

    // Runs `command` on `archive`; a failure of the compressor on a later volume of a split set,
    // which only its first volume opens, is told as that.
    static QByteArray runOnArchive(const CompressorSession& session,
                                   const CompressorCommand& command,
                                   const OperationToken& operation, const QString& archive);

private:
    QByteArray runListing(const QString& file, const QString& password,
                          const OperationToken& operation, const QString& archive) const;

    CompressorSession& m_session;
    const CapacityProbe m_probe;
    NameEncoding::Choice m_nameEncoding = NameEncoding::Choice::Auto;
    ListingMemo* m_memo = nullptr;
};

} // namespace vondle
