#include "common/EngineTestSupport.h"
#include "common/TestSupport.h"
#include "common/UnpackFixture.h"
#include "engine/ArchiveEngine.h"
#include "engine/files/DiskSpace.h"
#include "engine/unpack/ArchiveExtraction.h"
#include "engine/unpack/ArchiveListing.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace vondle;
using namespace vondle::test;

namespace {

// Stands in for 7zz: lists a bzip2-like stream that declares nothing, then writes 1 MiB files
// into the output folder until it is stopped (or 300 have been written).
const QString fakeCompressor = QStringLiteral(R"(
case "$1" in
l) printf '%s\n' '--' 'Path = a.bz2' 'Type = bzip2' '' '----------' 'Size = ' 'Packed Size = ' ''
   exit 0 ;;
x) for a in "$@"; do case "$a" in -o*) out="${a#-o}" ;; esac; done
   i=0
   while [ $i -lt 300 ]; do head -c 1048576 /dev/zero > "$out/f$i" || exit 3; i=$((i + 1)); done
   exit 0 ;;
esac
exit 9)");

const QString tooLarge = QStringLiteral("invalidInput: 压缩包解压后过大");

// Pretends that the volume has only `spare` bytes beyond the space reserve left, and shrinks
// as the real volume fills.
CapacityProbe scarceVolume(const QString& at, qint64 spare) {
    const qint64 offset = DiskSpace::availableCapacity(at) - (DiskSpace::reserveBytes + spare);
    return [offset](const QString& path) {
        return DiskSpace::availableCapacity(path) - offset;
    };
}

constexpr qint64 volumeBytes = 64 << 20;

// The least free space a volume showed while this object lived, read every 100 µs.
class LowestFreeSpace {
public:
    explicit LowestFreeSpace(const QString& volume)
        : m_lowest(DiskSpace::availableCapacity(volume))
        , m_thread([this, volume](std::stop_token stop) {
            while (!stop.stop_requested()) {
                const qint64 now = DiskSpace::availableCapacity(volume);
                m_lowest.store(std::min(m_lowest.load(), now));
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }) {}

    qint64 stop() {
        m_thread.request_stop();
        m_thread.join();
        return m_lowest.load();
    }

private:
    std::atomic<qint64> m_lowest;
    std::jthread m_thread;
};

} // namespace

// What unpacking may take from the volume: the space demanded before it starts, from the
// declared bytes, and the watchdog that stops what no listing bounded.
class TestUnpackBudget final : public QObject, private UnpackFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { prepareProgram(); }
    void cleanup() { verifyTest(); }

    // Free space demanded at the destination's folder: the declared bytes plus the reserve,
    // nothing for an archive declaring nothing. A compressed TAR is never unpacked to a file
    // first, so it needs the size of its TAR once, as its compressed layer declares it.
    void demandsSpaceForTheDeclaredBytes_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<qint64>("capacity");
        QTest::addColumn<bool>("enough");

        const QString empty = QStringLiteral("zipped('a.zip', [('empty', '')])");
        const QString oneByte = QStringLiteral("zipped('a.zip', [('one', 'x')])");
        const QString tarGz = QStringLiteral(
            "tarred('a.tar.gz', [member('a', data=b'a' * 400), member('b', data=b'b' * 600)], "
            "'w:gz')");
        archiveRow("zero-bytes-no-space", empty, QStringLiteral("a.zip")) << qint64(0) << true;
        archiveRow("one-byte-short", oneByte, QStringLiteral("a.zip"))
            << qint64(16'777'216) << false;
        archiveRow("one-byte-exact", oneByte, QStringLiteral("a.zip"))
            << qint64(16'777'217) << true;
        // The TAR of those 1,000 bytes is 10,240 bytes long: Python pads it to a full record.
        archiveRow("tar-gz-once-short", tarGz, QStringLiteral("a.tar.gz"))
            << qint64(16'787'455) << false;
        archiveRow("tar-gz-once-exact", tarGz, QStringLiteral("a.tar.gz"))
            << qint64(16'787'456) << true;
        makePendingArchives();
    }

    void demandsSpaceForTheDeclaredBytes() {
        QFETCH(QString, archive);
        QFETCH(qint64, capacity);
        QFETCH(bool, enough);
        QVERIFY(QFileInfo::exists(archive));
        const QByteArray hash = sha256(readFile(archive));
        const QString parent = QFileInfo(archive).absolutePath();
        // Only the destination's folder is short of space; the staging folder below it is not.
        ArchiveExtraction extraction(m_engine->session(), [&](const QString& at) {
            return at == parent ? capacity : DiskSpace::availableCapacity(at);
        });
        const QString outcome = outcomeOf(
            [&] { extraction.extract(archive, parent + QStringLiteral("/out"), {}, {}); });
        if (enough) {
            QCOMPARE(outcome, QStringLiteral("ok"));
            return;
        }
        QVERIFY2(outcome.startsWith(QStringLiteral("invalidInput: 磁盘空间不足：至少需要 ")),
                 qPrintable(outcome));
        verifyNothingLeft(archive, hash);
    }

    // Streams whose size is undeclared or forged may write only what the volume can spare: the
    // run is stopped and nothing is left. Listing and testing a compressed TAR write nothing, so
    // a bomb costs them time, never space; a gzip trailer that lies is damage they see.
    void unboundedUnpackingIsStopped_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("outcome");

        const QString damaged = QStringLiteral("commandFailed: 压缩包已损坏，或不是支持的格式。");

        archiveRow("bzip2-stream-extract", QStringLiteral(R"(
c = bz2.BZ2Compressor(1)
parts = [c.compress(b'\0' * (1 << 20)) for _ in range(48)] + [c.flush()]
open('bomb.bin.bz2', 'wb').write(b''.join(parts)))"),
                   QStringLiteral("bomb.bin.bz2"))
            << QStringLiteral("extract") << tooLarge;
        // The gzip trailer claims 100 bytes; 48 MiB follow.
        archiveRow("gzip-forged-size-extract", QStringLiteral(R"(
data = bytearray(gzip.compress(b'\0' * (48 << 20), compresslevel=1))
data[-4:] = (100).to_bytes(4, 'little')
open('bomb.bin.gz', 'wb').write(data))"),
                   QStringLiteral("bomb.bin.gz"))
            << QStringLiteral("extract") << tooLarge;
        // Its gzip trailer claims 100 bytes, so the space check before unpacking the compressed
        // layer passes.
        const QString tarBomb = QStringLiteral(R"(
tarred('bomb.tar.gz', [member('zeros', data=b'\0' * (48 << 20))], 'w:gz', compresslevel=1)
data = bytearray(open('bomb.tar.gz', 'rb').read())
data[-4:] = (100).to_bytes(4, 'little')
open('bomb.tar.gz', 'wb').write(data))");
        // The TAR's listing, read in the same pass, declares the 48 MiB: whichever comes first,
        // that or the watchdog, stops the run.
        archiveRow("tar-gz-outer-layer-extract", tarBomb, QStringLiteral("bomb.tar.gz"))
            << QStringLiteral("extract")
            << tooLarge + QStringLiteral("|invalidInput: 磁盘空间不足：至少需要 ");
        archiveRow("tar-gz-outer-layer-list", tarBomb, QStringLiteral("bomb.tar.gz"))
            << QStringLiteral("list") << damaged;
        archiveRow("tar-gz-outer-layer-test", tarBomb, QStringLiteral("bomb.tar.gz"))
            << QStringLiteral("test") << damaged;
        // bzip2 declares no size at all: only the watchdog stops the unpacking.
        const QString bzip2Bomb = QStringLiteral(R"(
tarred('bomb.tar.bz2', [member('zeros', data=b'\0' * (48 << 20))], 'w:bz2', compresslevel=1))");
        archiveRow("tar-bz2-bomb-extract", bzip2Bomb, QStringLiteral("bomb.tar.bz2"))
            << QStringLiteral("extract") << tooLarge;
        archiveRow("tar-bz2-bomb-list", bzip2Bomb, QStringLiteral("bomb.tar.bz2"))
            << QStringLiteral("list") << QStringLiteral("ok");
        makePendingArchives();
    }

    void unboundedUnpackingIsStopped() {
        QFETCH(QString, archive);
        QFETCH(QString, operation);
        QFETCH(QString, outcome);
        QVERIFY(QFileInfo::exists(archive));
        const QByteArray hash = sha256(readFile(archive));
        const CapacityProbe probe = scarceVolume(archive, 8 << 20);
        const QString got = outcomeOf([&] {
            if (operation == QStringLiteral("extract"))
                ArchiveExtraction(m_engine->session(), probe)
                    .extract(archive, archive + QStringLiteral(".out"), {}, {});
            else if (operation == QStringLiteral("list"))
                ArchiveListing(m_engine->session(), probe).list(archive, {});
            else
                ArchiveExtraction(m_engine->session(), probe).test(archive, {});
        });
        // An outcome may name alternatives ("|"), each the start of the expected text.
        const QStringList expected = outcome.split(QLatin1Char('|'));
        QVERIFY2(expected.size() == 1
                     ? got == outcome
                     : std::any_of(expected.begin(), expected.end(),
                                   [&](const QString& one) { return got.startsWith(one); }),
                 qPrintable(got));
        verifyNothingLeft(archive, hash);
    }

    // On a real 64 MiB volume: whatever the declared bytes and the reserve fit into unpacks,
    // however fast the compressor fills the volume, and never touches the reserve; what does not
    // fit is refused before a byte is written; streams that write more than they could are
    // stopped while most of the reserve is still free.
    void smallVolumeTakesWhatFits_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<qint64>("taken"); // bytes already used on the volume
        QTest::addColumn<QString>("outcome");
        {
            const SmallVolume trial(m_root.filePath(QStringLiteral("mount-trial")), volumeBytes);
            if (!trial.problem().isEmpty())
                QSKIP(qPrintable(QStringLiteral("cannot mount a 64 MiB tmpfs (") + trial.problem() +
                                 QStringLiteral("); this needs root")));
        }
        const QString ok = QStringLiteral("ok");
        // Stored random data is copied as fast as memory allows: the hardest case for a poll.
        archiveRow("zip-40MB-incompressible", QStringLiteral(R"(
with zipfile.ZipFile('a.zip', 'w', zipfile.ZIP_STORED) as z:
    for i in range(8):
        z.writestr('data/f%d.bin' % i, os.urandom(5000000)))"),
                   QStringLiteral("a.zip"))
            << qint64(0) << ok;
        archiveRow("7z-44MB-incompressible", QStringLiteral(R"(
os.makedirs('data')
for i in range(4):
    open('data/f%d.bin' % i, 'wb').write(os.urandom(11000000))
subprocess.run(['$7ZZ', 'a', '-mx=0', 'a.7z', 'data'], check=True, stdout=subprocess.DEVNULL)
shutil.rmtree('data'))"),
                   QStringLiteral("a.7z"))
            << qint64(0) << ok;
        archiveRow("zip-44MB-compressible", QStringLiteral(R"(
text = b''.join(b'line %d of a text that compresses well\n' % i for i in range(300000))
with zipfile.ZipFile('a.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    for i in range(4):
        z.writestr('f%d.txt' % i, text[:11000000]))"),
                   QStringLiteral("a.zip"))
            << qint64(0) << ok;
        archiveRow("tar-gz-20MB", QStringLiteral(R"(
tarred('a.tar.gz', [member('f%d' % i, data=os.urandom(5000000)) for i in range(4)], 'w:gz',
       compresslevel=1))"),
                   QStringLiteral("a.tar.gz"))
            << qint64(0) << ok;
        // 48 MiB and the reserve are exactly the volume.
        const QString exact = QStringLiteral(R"(
with zipfile.ZipFile('a.zip', 'w', zipfile.ZIP_STORED) as z:
    for i in range(3):
        z.writestr('f%d.bin' % i, os.urandom((16 << 20) + (%1 if i == 2 else 0))))");
        archiveRow("zip-exactly-filling-up-to-the-reserve", exact.arg(0), QStringLiteral("a.zip"))
            << qint64(0) << ok;
        archiveRow("zip-one-byte-beyond", exact.arg(1), QStringLiteral("a.zip"))
            << qint64(0) << QStringLiteral("invalidInput: 磁盘空间不足：至少需要 67.1 MB 可用空间");
        // Nothing declared, nothing demanded: a volume already below the reserve takes it.
        archiveRow("zip-of-empty-members-on-a-full-volume",
                   QStringLiteral("zipped('a.zip', [('empty/', ''), ('empty/a', ''), ('b', '')])"),
                   QStringLiteral("a.zip"))
            << qint64(60 << 20) << ok;
        archiveRow("bzip2-bomb", QStringLiteral(R"(
c = bz2.BZ2Compressor(1)
open('bomb.bin.bz2', 'wb').write(c.compress(b'\0' * (100 << 20)) + c.flush()))"),
                   QStringLiteral("bomb.bin.bz2"))
            << qint64(0) << tooLarge;
        makePendingArchives();
        // A fake compressor writes 1 MiB files until it is stopped.
        const QString folder = freshFolder();
        writeScript(folder + QStringLiteral("/fake7zz"), fakeCompressor);
        writeFile(folder + QStringLiteral("/a.bz2"), "not read by the fake");
        QTest::newRow("many-undeclared-files")
            << folder + QStringLiteral("/a.bz2") << qint64(0) << tooLarge;
    }

    void smallVolumeTakesWhatFits() {
        QFETCH(QString, archive);
        QFETCH(qint64, taken);
        QFETCH(QString, outcome);
        QVERIFY(QFileInfo::exists(archive));
        const QString folder = QFileInfo(archive).absolutePath();
        const SmallVolume volume(folder + QStringLiteral("/volume"), volumeBytes);
        QVERIFY2(volume.problem().isEmpty(), qPrintable(volume.problem()));
        if (taken > 0)
            writeFile(volume.path() + QStringLiteral("/taken"), QByteArray(taken, 'x'));
        const QStringList before = folderNames(volume.path());
        const qint64 free = DiskSpace::availableCapacity(volume.path());
        const QString fake = folder + QStringLiteral("/fake7zz");
        ArchiveEngine engine(QFileInfo::exists(fake) ? fake : bundled7zz());
        const QString destination = volume.path() + QStringLiteral("/out");

        LowestFreeSpace sampler(volume.path());
        const QString got = outcomeOf([&] { engine.extract(archive, destination, {}, {}); });
        const qint64 lowest = sampler.stop();
        QCOMPARE(got, outcome);
        if (outcome == QStringLiteral("ok")) {
            QVERIFY2(lowest >= std::min(DiskSpace::reserveBytes, free),
                     qPrintable(QString::number(lowest)));
            qint64 listed = 0;
            for (const ArchiveEntry& entry : engine.list(archive, {}))
                listed += entry.size;
            qint64 unpacked = 0;
            QDirIterator files(destination, QDir::Files | QDir::Hidden,
                               QDirIterator::Subdirectories);
            while (files.hasNext())
                unpacked += files.nextFileInfo().size();
            QCOMPARE(unpacked, listed);
            QStringList after = before + QStringList{QStringLiteral("out")};
            after.sort();
            QCOMPARE(folderNames(volume.path()), after);
            return;
        }
        QCOMPARE(folderNames(volume.path()), before);
        // The unpacking runs beside the listing, so a listing that demands more than the volume
        // had may find it under way: it may have taken what was free above the reserve, never
        // more, and nothing of it is left.
        if (outcome.startsWith(QStringLiteral("invalidInput: 磁盘空间不足")))
            QVERIFY2(lowest >= std::min(DiskSpace::reserveBytes, free),
                     qPrintable(QString::number(lowest)));
        else
            QVERIFY2(lowest >= DiskSpace::reserveBytes / 2, qPrintable(QString::number(lowest)));
    }

    // Many files, each far below any file-size limit, from a listing that declares nothing: only
    // the free-space watchdog can stop them.
    void watchdogStopsWritesThatNoListingDeclared() {
        const QString folder = freshFolder();
        const QString fake = writeScript(folder + QStringLiteral("/fake7zz"), fakeCompressor);
        const QString archive = folder + QStringLiteral("/a.bz2");
        writeFile(archive, "not read by the fake");
        ArchiveEngine engine(fake);
        const auto started = std::chrono::steady_clock::now();
        const QString outcome = outcomeOf([&] {
            ArchiveExtraction(engine.session(), scarceVolume(folder, 16 << 20))
                .extract(archive, folder + QStringLiteral("/out"), {}, {});
        });
        QCOMPARE(outcome, tooLarge);
        QVERIFY(std::chrono::steady_clock::now() - started < std::chrono::seconds(20));
        QCOMPARE(folderNames(folder),
                 (QStringList{QStringLiteral("a.bz2"), QStringLiteral("fake7zz")}));
    }
};

QTEST_GUILESS_MAIN(TestUnpackBudget)
#include "tst_unpackbudget.moc"
