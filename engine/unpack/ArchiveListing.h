#pragma once

#include "engine/listing/ListingParser.h"
#include "engine/runner/EngineState.h"
#include "engine/runner/FailureContext.h"
#include "engine/unpack/UnpackWatchdog.h"
#include "records/ArchiveEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <stop_token>

namespace vondle {

class CompressorSession;
struct CompressorCommand;

// Reads an archive's table of contents without unpacking it, through the rules of ListingParser,
// which also guard every extraction. A compressed TAR is listed through a pipe from its
// decompressed layer (see CompressedTar); nothing is written.
class ArchiveListing {
public:
    explicit ArchiveListing(CompressorSession& session, CapacityProbe probe = defaultProbe());

    // How a ZIP's names stored without a Unicode mark are read; Auto unless set.
    void setNameEncoding(NameEncoding::Choice choice) { m_nameEncoding = choice; }

    // One operation of its own.
    QList<ArchiveEntry> list(const QString& archive, const QString& password,
                             std::stop_token stop = {});
    // The listing inside an operation that began elsewhere (extraction, test), with what it says
    // about its sizes, for unpacking budgets.
    ParsedListing inspect(const QString& archive, const QString& password,
                          const OperationToken& operation) const;

    static CapacityProbe defaultProbe();

    // Refuses a path that is not there ("压缩文件不存在") or is a folder: given a folder, the
    // compressor would read every archive inside it as if it were one.
    static void requireArchiveFile(const QString& archive);

    // Runs `command` on `archive`; a failure of the compressor on a later volume of a split set,
    // which only its first volume opens, is told as that.
    static QByteArray runOnArchive(const CompressorSession& session,
                                   const CompressorCommand& command,
                                   const OperationToken& operation, const QString& archive);

private:
    QByteArray runListing(const QString& archive, const QString& password,
                          const OperationToken& operation) const;

    CompressorSession& m_session;
    const CapacityProbe m_probe;
    NameEncoding::Choice m_nameEncoding = NameEncoding::Choice::Auto;
};

} // namespace vondle
