#pragma once

#include "engine/NameCollision.h"
#include "engine/listing/NameEncoding.h"
#include "engine/runner/CompressorSession.h"
#include "engine/unpack/ListingMemo.h"
#include "records/ArchiveEntry.h"
#include "records/ArchiveOptions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <stop_token>

namespace vondle {

// The one object through which the program touches archives. Every operation runs the bundled
// compressor as a confined child, one at a time; a newer operation makes every older one fail
// as cancelled. Operations block the calling thread and are meant to run on a job's worker;
// `cancel` may be called from any thread. The parts below it are handed its CompressorSession,
// never the engine itself.
class ArchiveEngine {
public:
    explicit ArchiveEngine(QString executableURL);
    ArchiveEngine(const ArchiveEngine&) = delete;
    ArchiveEngine& operator=(const ArchiveEngine&) = delete;

    // For the engine's own tests and tools: the session its parts run the compressor through.
    CompressorSession& session() { return m_session; }

    // Makes the running operation, whichever it is, fail as cancelled; from any thread.
    void cancel() const { m_session.cancel(); }

    // How listings and extractions read the ZIP member names stored without a Unicode mark;
    // Auto unless the user chose. Set before the operations it is meant for.
    void setNameEncoding(NameEncoding::Choice choice) { m_nameEncoding = choice; }

    // Packs the inputs into a new archive at `destination`, or under the next free name when
    // `collision` allows; returns what it published. See CompressionPipeline.
    QStringList compress(const QStringList& inputs, const QString& destination,
                         const ArchiveOptions& options, const ProgressCallback& progress,
                         std::stop_token stop = {},
                         NameCollision collision = NameCollision::Refuse);

    // The archive's members, through every listing rule; see ArchiveListing.
    QList<ArchiveEntry> list(const QString& archive, const QString& password,
                             std::stop_token stop = {});
    // Unpacks the archive into the new folder `destination`, or under the next free name when
    // `collision` allows, and returns the folder; with `members`, only those (paths as the
    // listing gives them; a folder takes what is below it). See ArchiveExtraction.
    QString extract(const QString& archive, const QString& destination, const QString& password,
                    const ProgressCallback& progress, std::stop_token stop = {},
                    NameCollision collision = NameCollision::Refuse,
                    const QStringList& members = {});
    // Succeeds when the compressor accepts the archive; see ArchiveExtraction.
    void test(const QString& archive, const QString& password, std::stop_token stop = {});

    // The compressor's own version line ("7-Zip (z) 26.03 (x64) : …").
    QString compressorVersion(std::stop_token stop = {});

private:
    CompressorSession m_session;
    NameEncoding::Choice m_nameEncoding = NameEncoding::Choice::Auto;
    // The last archive listed, for unpacking some of its members without listing it again.
    ListingMemo m_listings;
};

} // namespace vondle
