#include "common/EngineTestSupport.h"
#include "common/TestSupport.h"
#include "engine/ArchiveEngine.h"
#include "engine/EngineError.h"
#include "engine/files/DiskSpace.h"
#include "engine/files/OutputNaming.h"
#include "engine/runner/EngineState.h"
#include "engine/unpack/ArchiveExtraction.h"
#include "engine/unpack/ArchiveListing.h"
#include "records/ArchiveOptions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vondle;
using namespace vondle::test;

Q_DECLARE_METATYPE(vondle::ArchiveFormat)
Q_DECLARE_METATYPE(vondle::NameCollision)

namespace {

// Shared by every archive-making script: small writers for hostile ZIP and TAR members.
const QString pythonPrelude = QStringLiteral(R"(
import bz2, gzip, io, os, shutil, subprocess, tarfile, zipfile
def zipped(name, members):
    with zipfile.ZipFile(name, 'w') as z:
        for member, data in members:
            z.writestr(member, data)
def zip_symlink(name):
    info = zipfile.ZipInfo(name)
    info.external_attr = 0o120777 << 16
    return info
def member(name, kind=tarfile.REGTYPE, link='', data=b''):
    info = tarfile.TarInfo(name)
    info.type, info.linkname, info.size, info.mtime = kind, link, len(data), 1700000000
    return info, data
def tarred(name, members, mode='w', **options):
    with tarfile.open(name, mode, **options) as t:
        for info, data in members:
            t.addfile(info, io.BytesIO(data) if info.isreg() else None)
)");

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

QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// "path=contents" for files, "path/" for folders, as treeFingerprint shows them.
QMap<QString, QString> expectedTree(const QStringList& items) {
    QMap<QString, QString> tree;
    for (const QString& item : items) {
        if (item.endsWith(QLatin1Char('/'))) {
            tree.insert(item.chopped(1), QStringLiteral("dir"));
            continue;
        }
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        tree.insert(item.left(equals), QString::fromLatin1(sha256(item.mid(equals + 1).toUtf8())));
    }
    return tree;
}

QStringList stagingFoldersIn(const QString& folder) {
    QStringList found;
    for (const QString& name : folderNames(folder)) {
        if (name.startsWith(QStringLiteral(".varnholt-")))
            found << name;
    }
    return found;
}

// Pretends that the volume has only `spare` bytes beyond the space reserve left, and shrinks
// as the real volume fills.
CapacityProbe scarceVolume(const QString& at, qint64 spare) {
    const qint64 offset = DiskSpace::availableCapacity(at) - (DiskSpace::reserveBytes + spare);
    return [offset](const QString& path) {
        return DiskSpace::availableCapacity(path) - offset;
    };
}

// A 64 MiB tmpfs mounted on `path` for one test row and unmounted again however the row ends.
class SmallVolume {
public:
    static constexpr qint64 bytes = 64 << 20;

    explicit SmallVolume(QString path)
        : m_path(std::move(path)) {
        QDir().mkpath(m_path);
        if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=64m") != 0)
            m_problem = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallVolume() {
        if (m_problem.isEmpty())
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    const QString& path() const { return m_path; }
    // Why the volume could not be mounted; empty when it was.
    const QString& problem() const { return m_problem; }

private:
    QString m_path;
    QString m_problem;
};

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

class TestExtraction final : public QObject {
    Q_OBJECT

private:
    // A fresh, empty folder for one test row.
    QString freshFolder() {
        const QString folder = m_root.filePath(QStringLiteral("row%1").arg(++m_rows));
        QDir().mkpath(folder);
        return folder;
    }

    // Notes an archive that `script` will make in a fresh folder of its own and returns its
    // future path; makePendingArchives() makes every noted archive in one Python run, because
    // Python's start-up costs more than most of these tests.
    QString pendingArchive(const QString& script, const QString& name) {
        const QString folder = freshFolder();
        QString full = pythonPrelude + script;
        full.replace(QStringLiteral("$7ZZ"), bundled7zz());
        full.replace(QStringLiteral("$FIXTURES"), fixturesDir() + QStringLiteral("/rar"));
        m_pending.append(
            QJsonObject{{QStringLiteral("folder"), folder}, {QStringLiteral("script"), full}});
        return folder + QLatin1Char('/') + name;
    }

    // A data row whose first column, "archive", is the path of an archive `script` makes.
    QTestData& archiveRow(const char* tag, const QString& script, const QString& name) {
        return QTest::newRow(tag) << pendingArchive(script, name);
    }

    // A failure leaves the archives missing, which the tests using them notice.
    void makePendingArchives() {
        const QString driver = QStringLiteral("import json, os, sys\n"
                                              "for job in json.load(sys.stdin):\n"
                                              "    os.chdir(job['folder'])\n"
                                              "    exec(job['script'], {'__name__': 'archive'})\n");
        runPython(driver, m_root.path(), QJsonDocument(m_pending).toJson());
        m_pending = QJsonArray();
    }

    QString extractOutcome(const QString& archive, const QString& destination,
                           const QString& password = {}, const ProgressCallback& progress = {}) {
        return outcomeOf([&] {
            QCOMPARE(m_engine->extract(archive, destination, password, progress), destination);
        });
    }

    // After a refusal or failure: only the archive, unchanged, is left in its folder, and no
    // staging folder anywhere.
    void verifyNothingLeft(const QString& archive, const QByteArray& archiveHash) {
        const QFileInfo info(archive);
        QCOMPARE(folderNames(info.absolutePath()), QStringList{info.fileName()});
        QCOMPARE(sha256(readFile(archive)), archiveHash);
        QCOMPARE(stagingFoldersBelow(m_tmp), QStringList());
    }

    QTemporaryDir m_root;
    QString m_tmp;
    QString m_source;
    int m_rows = 0;
    QJsonArray m_pending;
    QMap<QString, QString> m_archives; // made once for the tests that need one archive each
    std::unique_ptr<ArchiveEngine> m_engine;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(QFileInfo(bundled7zz()).isExecutable());
        QVERIFY(m_root.isValid());
        // The listing of compressed TARs stages in the system's temporary folder: give this test
        // its own, so that leftovers are seen and other tests' staging folders are not.
        m_tmp = m_root.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(m_tmp));
        qputenv("TMPDIR", QFile::encodeName(m_tmp));
        QCOMPARE(QDir::tempPath(), m_tmp);
        m_engine = std::make_unique<ArchiveEngine>(bundled7zz());

        m_source = m_root.filePath(QStringLiteral("source"));
        QByteArray text;
        for (int i = 0; i < 800; ++i)
            text += "一行可以压缩的文字 line " + QByteArray::number(i % 7) + '\n';
        writeFile(m_source + QStringLiteral("/素材/readme.txt"), text);
        writeFile(m_source + QStringLiteral("/素材/空文件.txt"), {});
        writeFile(m_source + QStringLiteral("/素材/.hidden"), "h");
        writeFile(m_source + QStringLiteral("/素材/-notes.txt"), "a name like a switch");
        writeFile(m_source + QStringLiteral("/素材/sub/deeper/data.bin"),
                  randomBytes(1536 * 1024, 7));
        QVERIFY(QDir().mkpath(m_source + QStringLiteral("/素材/empty-folder")));

        m_archives[QStringLiteral("damaged")] = pendingArchive(QStringLiteral(R"(
zipped('a.zip', [('data.bin', os.urandom(65536))])
data = bytearray(open('a.zip', 'rb').read())
data[4000] ^= 0xFF
open('a.zip', 'wb').write(data))"),
                                                               QStringLiteral("a.zip"));
        m_archives[QStringLiteral("existing")] =
            pendingArchive(QStringLiteral("zipped('a.zip', [('a.txt', 'x')])\nos.mkdir('out')\n"
                                          "open('out/keep', 'w').write('mine')"),
                           QStringLiteral("a.zip"));
        m_archives[QStringLiteral("backup")] = pendingArchive(
            QStringLiteral("tarred('backup.TGZ', [member('a.txt', data=b'a'), member('b.txt', "
                           "data=b'b')], 'w:gz')\nshutil.copy('backup.TGZ', 'backup.gz')"),
            QStringLiteral("backup.TGZ"));
        // Big enough that the second step is still writing when the test cancels it.
        m_archives[QStringLiteral("big")] = pendingArchive(QStringLiteral(R"(
zeros = b'\0' * (8 << 20)
tarred('big.tar.xz', [member('f%02d' % i, data=zeros) for i in range(12)], 'w:xz', preset=0))"),
                                                           QStringLiteral("big.tar.xz"));
        makePendingArchives();
    }

    void cleanup() { QCOMPARE(stagingFoldersBelow(m_tmp), QStringList()); }

    // Every archive the listing must refuse: nothing may be unpacked, staged or published, and
    // the listing itself says the same.
    void hostileArchivesAreRefused_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("outcome");

        const QString unsafe = QStringLiteral("invalidInput: 压缩包包含不安全路径");
        const QString link = QStringLiteral("invalidInput: 压缩包包含链接");
        const QString collision =
            QStringLiteral("invalidInput: 压缩包含有同名或大小写冲突的条目，解压可能覆盖内容");

        archiveRow("zip-slip",
                   QStringLiteral("zipped('a.zip', [('ok.txt', 'x'), ('../evil.txt', 'x')])"),
                   QStringLiteral("a.zip"))
            << unsafe;
        archiveRow("zip-absolute-path",
                   QStringLiteral("zipped('a.zip', [('/tmp/vondle-evil.txt', 'x')])"),
                   QStringLiteral("a.zip"))
            << unsafe;
        archiveRow("zip-backslash-path",
                   QStringLiteral(R"(zipped('a.zip', [('a\\..\\..\\evil.txt', 'x')]))"),
                   QStringLiteral("a.zip"))
            << unsafe;
        archiveRow("zip-name-of-carriage-return",
                   QStringLiteral(R"(zipped('a.zip', [('ok', 'x'), ('\r', 'x')]))"),
                   QStringLiteral("a.zip"))
            << unsafe;
        archiveRow("zip-symlink",
                   QStringLiteral("zipped('a.zip', [(zip_symlink('passwd'), '/etc/passwd')])"),
                   QStringLiteral("a.zip"))
            << link;
        archiveRow("tar-symlink",
                   QStringLiteral(
                       "tarred('a.tar', [member('a.txt', data=b'a'), member('l', tarfile.SYMTYPE, "
                       "'a.txt')])"),
                   QStringLiteral("a.tar"))
            << link;
        archiveRow("tar-hardlink",
                   QStringLiteral(
                       "tarred('a.tar', [member('a.txt', data=b'a'), member('h', tarfile.LNKTYPE, "
                       "'a.txt')])"),
                   QStringLiteral("a.tar"))
            << link;
        archiveRow("7z-symlink", QStringLiteral(R"(
os.makedirs('s')
open('s/a', 'w').write('a')
os.symlink('a', 's/l')
subprocess.run(['$7ZZ', 'a', '-snl', '../a.7z', '.'], cwd='s', check=True, stdout=subprocess.DEVNULL)
shutil.rmtree('s'))"),
                   QStringLiteral("a.7z"))
            << link;
        archiveRow("zip-case-collision",
                   QStringLiteral("zipped('a.zip', [('Read.me', 'x'), ('read.ME', 'y')])"),
                   QStringLiteral("a.zip"))
            << collision;
        archiveRow(
            "zip-nfc-nfd-collision",
            QStringLiteral("zipped('a.zip', [('caf\\u00e9.txt', 'x'), ('cafe\\u0301.txt', 'y')])"),
            QStringLiteral("a.zip"))
            << collision;
        archiveRow("tar-gz-climbing",
                   QStringLiteral("tarred('a.tar.gz', [member('../x.txt', data=b'a')], 'w:gz')"),
                   QStringLiteral("a.tar.gz"))
            << unsafe;
        archiveRow(
            "tar-gz-link",
            QStringLiteral(
                "tarred('a.tar.gz', [member('a.txt', data=b'a'), member('etc', tarfile.SYMTYPE, "
                "'/etc')], 'w:gz')"),
            QStringLiteral("a.tar.gz"))
            << link;
        archiveRow(
            "tar-xz-hardlink",
            QStringLiteral(
                "tarred('a.tar.xz', [member('a.txt', data=b'a'), member('h', tarfile.LNKTYPE, "
                "'a.txt')], 'w:xz')"),
            QStringLiteral("a.tar.xz"))
            << link;
        archiveRow("tgz-holding-no-tar", QStringLiteral(R"(
with gzip.GzipFile(filename='notes.txt', mode='wb', fileobj=open('a.tgz', 'wb')) as g:
    g.write(b'plain text'))"),
                   QStringLiteral("a.tgz"))
            << QStringLiteral("failed: 无法读取 TAR.GZ 内容");
        for (const char* fixture : {"rar5_symlink.rar", "rar4_symlink.rar", "rar5_hardlink.rar",
                                    "rar5_windows_links.rar"})
            archiveRow(
                fixture,
                QStringLiteral("shutil.copy('$FIXTURES/%1', 'a.rar')").arg(QLatin1String(fixture)),
                QStringLiteral("a.rar"))
                << link;
        makePendingArchives();
    }

    void hostileArchivesAreRefused() {
        QFETCH(QString, archive);
        QFETCH(QString, outcome);
        QVERIFY(QFileInfo::exists(archive));
        const QByteArray hash = sha256(readFile(archive));
        const QString destination = QFileInfo(archive).absolutePath() + QStringLiteral("/out");

        QCOMPARE(extractOutcome(archive, destination), outcome);
        verifyNothingLeft(archive, hash);
        QCOMPARE(outcomeOf([&] { m_engine->list(archive, {}); }), outcome);
        // A compressed TAR is tested through its listing, so the test refuses it too, although
        // the compressor alone would accept it.
        if (ArchiveListing::isCompressedTar(archive))
            QCOMPARE(outcomeOf([&] { m_engine->test(archive, {}); }), outcome);
        verifyNothingLeft(archive, hash);
    }

    // Whatever the engine packs, it unpacks to the same tree, and reports the two snapshots of
    // its own around the compressor's.
    void extractsWhatTheEngineMakes_data() {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<QString>("password");
        QTest::addColumn<qint64>("volumeMB");

        QTest::newRow("7z") << ArchiveFormat::SevenZip << QString() << qint64(0);
        QTest::newRow("zip") << ArchiveFormat::Zip << QString() << qint64(0);
        QTest::newRow("tar") << ArchiveFormat::Tar << QString() << qint64(0);
        QTest::newRow("tar-gz") << ArchiveFormat::TarGzip << QString() << qint64(0);
        QTest::newRow("7z-password")
            << ArchiveFormat::SevenZip << QStringLiteral("s3cret pw") << qint64(0);
        QTest::newRow("zip-password")
            << ArchiveFormat::Zip << QStringLiteral("s3cret pw") << qint64(0);
        QTest::newRow("7z-volumes") << ArchiveFormat::SevenZip << QString() << qint64(1);
    }

    void extractsWhatTheEngineMakes() {
        QFETCH(ArchiveFormat, format);
        QFETCH(QString, password);
        QFETCH(qint64, volumeMB);
        const QString folder = freshFolder();
        const ArchiveOptions options(format, 1, password, volumeMB, true);
        const QStringList made = m_engine->compress(
            {m_source + QStringLiteral("/素材")},
            folder + QStringLiteral("/归档.") + fileExtension(format), options, {});
        QVERIFY(volumeMB == 0 || made.size() > 1);
        const QString archive = made.first();

        const QString destination = folder + QStringLiteral("/归档 已解压");
        ProgressLog log;
        QCOMPARE(extractOutcome(archive, destination, password, log.callback()),
                 QStringLiteral("ok"));
        QCOMPARE(treeFingerprint(destination), treeFingerprint(m_source));
        QCOMPARE(stagingFoldersIn(folder), QStringList());

        const QList<ArchiveProgress> snapshots = log.snapshots();
        QVERIFY(snapshots.size() >= 2);
        const qint64 total = *snapshots.first().totalBytes;
        QVERIFY(total > 1536 * 1024);
        QCOMPARE(snapshots.first(),
                 (ArchiveProgress{std::nullopt, QStringLiteral("正在解压"), std::nullopt, total,
                                  std::nullopt, std::nullopt}));
        QCOMPARE(snapshots.last(), (ArchiveProgress{1.0, QStringLiteral("解压完成"), total, total,
                                                    std::nullopt, std::nullopt}));
        for (const ArchiveProgress& snapshot : snapshots)
            QCOMPARE(snapshot.totalBytes, total);
        QCOMPARE(outcomeOf([&] { m_engine->test(archive, password); }), QStringLiteral("ok"));
    }

    // Compressed layers are unpacked down to their members; what 7zz writes for a pipe is an
    // empty regular file, which passes the on-disk check.
    void extractsOtherFormats_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QStringList>("expected");

        const QString members = QStringLiteral(
            "[member('docs/', tarfile.DIRTYPE), member('docs/a.txt', data=b'alpha'), "
            "member('b.txt', data=b'beta')]");
        const QStringList tree = {QStringLiteral("docs/"), QStringLiteral("docs/a.txt=alpha"),
                                  QStringLiteral("b.txt=beta")};
        archiveRow("tar-bz2", QStringLiteral("tarred('a.tar.bz2', %1, 'w:bz2')").arg(members),
                   QStringLiteral("a.tar.bz2"))
            << tree;
        archiveRow("tar-xz", QStringLiteral("tarred('a.tar.xz', %1, 'w:xz')").arg(members),
                   QStringLiteral("a.tar.xz"))
            << tree;
        // Python's writer stores the archive's own name, a.tgz, as the compressed layer's name.
        archiveRow("tgz-naming-its-tar-after-itself",
                   QStringLiteral("tarred('a.tgz', %1, 'w:gz')").arg(members),
                   QStringLiteral("a.tgz"))
            << tree;
        archiveRow("plain-gz", QStringLiteral(R"(
with gzip.GzipFile(filename='notes.txt', mode='wb', fileobj=open('notes.txt.gz', 'wb')) as g:
    g.write(b'plain text'))"),
                   QStringLiteral("notes.txt.gz"))
            << QStringList{QStringLiteral("notes.txt=plain text")};
        archiveRow("tar-with-fifo",
                   QStringLiteral("tarred('a.tar', [member('a.txt', data=b'a'), member('p', "
                                  "tarfile.FIFOTYPE)])"),
                   QStringLiteral("a.tar"))
            << QStringList{QStringLiteral("a.txt=a"), QStringLiteral("p=")};
        archiveRow("empty-zip", QStringLiteral("zipped('a.zip', [])"), QStringLiteral("a.zip"))
            << QStringList();
        makePendingArchives();
    }

    void extractsOtherFormats() {
        QFETCH(QString, archive);
        QFETCH(QStringList, expected);
        QVERIFY(QFileInfo::exists(archive));
        const QString destination = QFileInfo(archive).absolutePath() + QStringLiteral("/out");
        QCOMPARE(extractOutcome(archive, destination), QStringLiteral("ok"));
        QCOMPARE(treeFingerprint(destination), expectedTree(expected));
        struct stat status;
        for (const QString& item : folderNames(destination))
            QVERIFY(::lstat(QFile::encodeName(destination + QLatin1Char('/') + item).constData(),
                            &status) == 0 &&
                    (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)));
        QCOMPARE(stagingFoldersIn(QFileInfo(archive).absolutePath()), QStringList());
    }

    // The RAR fixtures: listed as their notes say, unpacked exactly as a bare 7zz unpacks them,
    // and accepted by the test.
    void rarFixtures_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("entries");
        QTest::addColumn<qint64>("bytes");

        QTest::newRow("rar4") << QStringLiteral("rar4_basic.rar") << QString() << 5 << qint64(473);
        QTest::newRow("rar5") << QStringLiteral("rar5_basic.rar") << QString() << 8
                              << qint64(25776);
        QTest::newRow("rar4-encrypted-headers") << QStringLiteral("rar4_encrypted_headers.rar")
                                                << QStringLiteral("12345678") << 2 << qint64(32);
        QTest::newRow("rar4-encrypted-data") << QStringLiteral("rar4_encrypted_data.rar")
                                             << QStringLiteral("12345678") << 2 << qint64(32);
        QTest::newRow("rar4-multivolume")
            << QStringLiteral("rar4_multivolume.part1.rar") << QString() << 1 << qint64(20111);
    }

    void rarFixtures() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, entries);
        QFETCH(qint64, bytes);
        const QString folder = freshFolder();
        for (const QString& fixture : folderNames(fixturesDir() + QStringLiteral("/rar")))
            QFile::copy(fixturesDir() + QStringLiteral("/rar/") + fixture,
                        folder + QLatin1Char('/') + fixture);
        const QString archive = folder + QLatin1Char('/') + name;

        const QList<ArchiveEntry> listed = m_engine->list(archive, password);
        QCOMPARE(listed.size(), entries);
        qint64 total = 0;
        for (const ArchiveEntry& entry : listed)
            total += entry.size;
        QCOMPARE(total, bytes);

        const QString destination = folder + QStringLiteral("/out");
        QCOMPARE(extractOutcome(archive, destination, password), QStringLiteral("ok"));
        const QString oracle = m_root.filePath(QStringLiteral("oracle-") + name);
        QVERIFY(extractWith7zz(archive, oracle, password));
        QCOMPARE(treeFingerprint(destination), treeFingerprint(oracle));
        QCOMPARE(outcomeOf([&] { m_engine->test(archive, password); }), QStringLiteral("ok"));
    }

    void passwordsReachTheCompressorOnlyOnStandardInput() {
        const QString folder = freshFolder();
        const QString archive = folder + QStringLiteral("/secret.7z");
        m_engine->compress(
            {m_source + QStringLiteral("/素材")}, archive,
            ArchiveOptions(ArchiveFormat::SevenZip, 1, QStringLiteral("right-pw"), 0, true), {});
        const QByteArray hash = sha256(readFile(archive));
        const QString wrong = QStringLiteral("wrong-pw-7");
        for (const QString& outcome :
             {outcomeOf([&] { m_engine->test(archive, wrong); }),
              extractOutcome(archive, folder + QStringLiteral("/out"), wrong)})
            QCOMPARE(outcome, QStringLiteral("commandFailed: 密码不正确。"));
        verifyNothingLeft(archive, hash);
        // Without a password the compressor's prompt meets the null device and gives up at once
        // instead of waiting.
        const QString locked = fixturesDir() + QStringLiteral("/rar/rar4_encrypted_headers.rar");
        QCOMPARE(outcomeOf([&] { m_engine->list(locked, {}); }),
                 QStringLiteral("commandFailed: 此压缩包需要密码。"));
    }

    void damagedArchiveFailsInTheCompressor() {
        const QString archive = m_archives.value(QStringLiteral("damaged"));
        QVERIFY(QFileInfo::exists(archive));
        const QByteArray hash = sha256(readFile(archive));
        const QString damaged = QStringLiteral("commandFailed: 压缩包已损坏，或不是支持的格式。");
        QCOMPARE(outcomeOf([&] { m_engine->test(archive, {}); }), damaged);
        QCOMPARE(extractOutcome(archive, archive + QStringLiteral(".out")), damaged);
        verifyNothingLeft(archive, hash);
    }

    void existingDestinationIsNeverTouched() {
        const QString archive = m_archives.value(QStringLiteral("existing"));
        const QString destination = QFileInfo(archive).absolutePath() + QStringLiteral("/out");
        const QMap<QString, QString> before = treeFingerprint(destination);
        QCOMPARE(extractOutcome(archive, destination),
                 QStringLiteral("invalidInput: 目标已存在，不会覆盖"));
        QCOMPARE(treeFingerprint(destination), before);
        QCOMPARE(folderNames(QFileInfo(archive).absolutePath()),
                 (QStringList{QStringLiteral("a.zip"), QStringLiteral("out")}));
    }

    // Another run may publish under the same name while this one unpacks. With Renumber the
    // folder takes the next number at its end, as a later run would; with Refuse the extraction
    // fails with the sentence, never a staging path.
    void nameTakenWhileExtracting_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QStringList>("takenBefore"); // a trailing "/" marks a folder
        QTest::addColumn<QStringList>("takenMeanwhile");
        QTest::addColumn<NameCollision>("collision");
        QTest::addColumn<QString>("published"); // empty: refused

        const QString zip = QStringLiteral("zipped('x.part1.zip', [('a.txt', 'a')])");
        const QString zipName = QStringLiteral("x.part1.zip");
        const QString stem = QStringLiteral("x.part1 已解压");
        archiveRow("numbered at the end of the name", zip, zipName)
            << QStringList() << QStringList{stem + u'/'} << NameCollision::Renumber
            << stem + QStringLiteral(" (2)");
        archiveRow("numbers taken before are passed over", zip, zipName)
            << QStringList{stem + QStringLiteral(" (2)")} << QStringList{stem + u'/'}
            << NameCollision::Renumber << stem + QStringLiteral(" (3)");
        archiveRow("compressed TAR",
                   QStringLiteral("tarred('backup.tgz', [member('a.txt', data=b'a')], 'w:gz')"),
                   QStringLiteral("backup.tgz"))
            << QStringList() << QStringList{QStringLiteral("backup 已解压")}
            << NameCollision::Renumber << QStringLiteral("backup 已解压 (2)");
        archiveRow("exact folder refused", zip, zipName)
            << QStringList() << QStringList{stem + u'/'} << NameCollision::Refuse << QString();
        makePendingArchives();
    }
    void nameTakenWhileExtracting() {
        QFETCH(QString, archive);
        QFETCH(QStringList, takenBefore);
        QFETCH(QStringList, takenMeanwhile);
        QFETCH(NameCollision, collision);
        QFETCH(QString, published);
        QVERIFY(QFileInfo::exists(archive));
        const QString folder = QFileInfo(archive).absolutePath();
        const auto take = [&](const QStringList& names) {
            for (const QString& name : names) {
                const QString at = folder + u'/' + name;
                writeFile(name.endsWith(u'/') ? at + QStringLiteral("theirs.txt") : at, "taken");
            }
        };
        take(takenBefore);
        std::atomic<bool> taken = false;
        const ProgressCallback progress = [&](const ArchiveProgress& snapshot) {
            if (snapshot.phase == QStringLiteral("正在解压") && !taken.exchange(true))
                take(takenMeanwhile);
        };
        QString result;
        const QString outcome = outcomeOf([&] {
            result =
                m_engine->extract(archive, folder + u'/' + OutputNaming::extractionStem(archive),
                                  {}, progress, {}, collision);
        });
        QVERIFY(taken);

        QStringList expected = {QFileInfo(archive).fileName()};
        for (const QString& name : takenBefore + takenMeanwhile)
            expected << name.section(u'/', 0, 0);
        if (!published.isEmpty())
            expected << published;
        expected.sort();
        QCOMPARE(folderNames(folder), expected);
        for (const QString& name : takenBefore + takenMeanwhile) {
            const QString at = folder + u'/' + name;
            QCOMPARE(readFile(name.endsWith(u'/') ? at + QStringLiteral("theirs.txt") : at),
                     QByteArray("taken"));
        }
        if (published.isEmpty()) {
            QCOMPARE(outcome, QStringLiteral("invalidInput: 目标已存在，不会覆盖"));
            return;
        }
        QCOMPARE(outcome, QStringLiteral("ok"));
        QCOMPARE(result, folder + u'/' + published);
        QCOMPARE(treeFingerprint(result), expectedTree({QStringLiteral("a.txt=a")}));
    }

    void listingFindsTheRightPath() {
        QCOMPARE(
            outcomeOf([&] { m_engine->list(m_root.filePath(QStringLiteral("none.zip")), {}); }),
            QStringLiteral("invalidInput: 压缩文件不存在"));
        const QString tgz = m_archives.value(QStringLiteral("backup"));
        QCOMPARE(m_engine->list(tgz, {}).size(), 2);
        // A name without a TAR ending is listed as what it is: one compressed stream.
        const QList<ArchiveEntry> gz =
            m_engine->list(QFileInfo(tgz).absolutePath() + QStringLiteral("/backup.gz"), {});
        QCOMPARE(gz.size(), 1);
        QCOMPARE(gz.first().path, QStringLiteral("backup.TGZ"));
    }

    // Free space demanded at the destination's folder: the declared bytes (twice for a
    // compressed TAR) plus the reserve, nothing for an archive declaring nothing.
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
        archiveRow("tar-gz-1000-short", tarGz, QStringLiteral("a.tar.gz"))
            << qint64(16'779'215) << false;
        archiveRow("tar-gz-1000-exact", tarGz, QStringLiteral("a.tar.gz"))
            << qint64(16'779'216) << true;
        makePendingArchives();
    }

    void demandsSpaceForTheDeclaredBytes() {
        QFETCH(QString, archive);
        QFETCH(qint64, capacity);
        QFETCH(bool, enough);
        QVERIFY(QFileInfo::exists(archive));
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
        verifyNothingLeft(archive, sha256(readFile(archive)));
    }

    // Streams whose size is undeclared or forged may write only what the volume can spare: the
    // run is stopped, nothing is left, here and in the temporary folder the listing uses.
    void unboundedUnpackingIsStopped_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("operation");

        archiveRow("bzip2-stream-extract", QStringLiteral(R"(
c = bz2.BZ2Compressor(1)
parts = [c.compress(b'\0' * (1 << 20)) for _ in range(48)] + [c.flush()]
open('bomb.bin.bz2', 'wb').write(b''.join(parts)))"),
                   QStringLiteral("bomb.bin.bz2"))
            << QStringLiteral("extract");
        // The gzip trailer claims 100 bytes; 48 MiB follow.
        archiveRow("gzip-forged-size-extract", QStringLiteral(R"(
data = bytearray(gzip.compress(b'\0' * (48 << 20), compresslevel=1))
data[-4:] = (100).to_bytes(4, 'little')
open('bomb.bin.gz', 'wb').write(data))"),
                   QStringLiteral("bomb.bin.gz"))
            << QStringLiteral("extract");
        // Its gzip trailer claims 100 bytes, so the space check before unpacking the compressed
        // layer passes.
        const QString tarBomb = QStringLiteral(R"(
tarred('bomb.tar.gz', [member('zeros', data=b'\0' * (48 << 20))], 'w:gz', compresslevel=1)
data = bytearray(open('bomb.tar.gz', 'rb').read())
data[-4:] = (100).to_bytes(4, 'little')
open('bomb.tar.gz', 'wb').write(data))");
        archiveRow("tar-gz-outer-layer-list", tarBomb, QStringLiteral("bomb.tar.gz"))
            << QStringLiteral("list");
        archiveRow("tar-gz-outer-layer-test", tarBomb, QStringLiteral("bomb.tar.gz"))
            << QStringLiteral("test");
        makePendingArchives();
    }

    void unboundedUnpackingIsStopped() {
        QFETCH(QString, archive);
        QFETCH(QString, operation);
        QVERIFY(QFileInfo::exists(archive));
        const QByteArray hash = sha256(readFile(archive));
        const CapacityProbe probe = scarceVolume(archive, 8 << 20);
        const QString outcome = outcomeOf([&] {
            if (operation == QStringLiteral("extract"))
                ArchiveExtraction(m_engine->session(), probe)
                    .extract(archive, archive + QStringLiteral(".out"), {}, {});
            else if (operation == QStringLiteral("list"))
                ArchiveListing(m_engine->session(), probe).list(archive, {});
            else
                ArchiveExtraction(m_engine->session(), probe).test(archive, {});
        });
        QCOMPARE(outcome, tooLarge);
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
            SmallVolume trial(m_root.filePath(QStringLiteral("mount-trial")));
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
        const SmallVolume volume(folder + QStringLiteral("/volume"));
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
        if (outcome.startsWith(QStringLiteral("invalidInput: 磁盘空间不足")))
            QCOMPARE(lowest, free);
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

    void cancellingTheSecondStepLeavesNothing() {
        const QString archive = m_archives.value(QStringLiteral("big"));
        QVERIFY(QFileInfo::exists(archive));
        const QByteArray hash = sha256(readFile(archive));
        const QString folder = QFileInfo(archive).absolutePath();
        std::atomic<bool> done = false;
        std::atomic<bool> sawSecondStep = false;
        std::thread watcher([&] {
            // Cancels as soon as the second step has written its first member.
            while (!done) {
                for (const QString& stage : stagingFoldersIn(folder)) {
                    const QString unpacked =
                        folder + QLatin1Char('/') + stage + QStringLiteral("/unpacked");
                    if (!folderNames(unpacked).isEmpty()) {
                        sawSecondStep = true;
                        m_engine->cancel();
                        return;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        ProgressLog log;
        const QString outcome =
            extractOutcome(archive, folder + QStringLiteral("/out"), {}, log.callback());
        done = true;
        watcher.join();
        QVERIFY(sawSecondStep);
        QCOMPARE(outcome, QStringLiteral("cancelled"));
        verifyNothingLeft(archive, hash);
        QVERIFY(!log.phases().contains(QStringLiteral("解压完成")));
    }

    // The on-disk gate catches what no listing showed.
    void validateExtractedTree_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("outcome");

        QTest::newRow("plain") << QStringLiteral("plain") << QStringLiteral("ok");
        QTest::newRow("symlink") << QStringLiteral("symlink")
                                 << QStringLiteral("invalidInput: 不支持符号链接");
        QTest::newRow("hardlink") << QStringLiteral("hardlink")
                                  << QStringLiteral("invalidInput: 不支持硬链接");
        QTest::newRow("fifo") << QStringLiteral("fifo")
                              << QStringLiteral(
                                     "invalidInput: 仅支持普通文件和目录，不能归档管道或设备文件");
        QTest::newRow("bytes-at-limit") << QStringLiteral("limit-10") << QStringLiteral("ok");
        QTest::newRow("bytes-beyond-limit") << QStringLiteral("limit-9") << tooLarge;
    }

    void validateExtractedTree() {
        QFETCH(QString, kind);
        QFETCH(QString, outcome);
        const QString root = freshFolder();
        // Ten bytes in two folders, which the check may count on different threads.
        writeFile(root + QStringLiteral("/d/a.txt"), "01234");
        writeFile(root + QStringLiteral("/g/b.txt"), "56789");
        const QByteArray deep = QFile::encodeName(root + QStringLiteral("/d/e"));
        if (kind == QStringLiteral("symlink"))
            QCOMPARE(::symlink("a.txt", deep.constData()), 0);
        if (kind == QStringLiteral("hardlink"))
            QCOMPARE(::link(QFile::encodeName(root + QStringLiteral("/d/a.txt")).constData(),
                            deep.constData()),
                     0);
        if (kind == QStringLiteral("fifo"))
            QCOMPARE(::mkfifo(deep.constData(), 0600), 0);
        std::optional<qint64> limit;
        if (kind.startsWith(QStringLiteral("limit-")))
            limit = kind.mid(6).toLongLong();
        QCOMPARE(outcomeOf([&] {
                     ArchiveExtraction::validateExtractedTree(root, CancellationPoll(), limit);
                 }),
                 outcome);
    }

    void unreadableFolderCannotBeVerified() {
        const QString root = freshFolder();
        writeFile(root + QStringLiteral("/locked/hidden.txt"), "x");
        QVERIFY(::symlink("/etc",
                          QFile::encodeName(root + QStringLiteral("/locked/l")).constData()) == 0);
        QFile::setPermissions(root + QStringLiteral("/locked"), QFileDevice::WriteOwner);
        QString outcome;
        const bool enforced = runWithFilePermissionsEnforced([&] {
            outcome = outcomeOf(
                [&] { ArchiveExtraction::validateExtractedTree(root, CancellationPoll()); });
        });
        QFile::setPermissions(root + QStringLiteral("/locked"), QFileDevice::ReadOwner |
                                                                    QFileDevice::WriteOwner |
                                                                    QFileDevice::ExeOwner);
        if (!enforced)
            QSKIP("file permissions cannot be enforced for this user");
        QCOMPARE(outcome, QStringLiteral("failed: 无法验证解压内容"));
    }

    // A folder whose name is not UTF-8 is walked by its bytes: its contents are checked, not
    // lost to a name that does not survive decoding.
    void checksFoldersNamedInOtherEncodings() {
        const QString root = freshFolder();
        QVERIFY(QDir().mkpath(root + QStringLiteral("/other")));
        const QByteArray folder = makeFolderNamedInGbk(root, "12345");
        QCOMPARE(outcomeOf([&] {
                     ArchiveExtraction::validateExtractedTree(root, CancellationPoll(), 5);
                 }),
                 QStringLiteral("ok"));
        QCOMPARE(outcomeOf([&] {
                     ArchiveExtraction::validateExtractedTree(root, CancellationPoll(), 4);
                 }),
                 tooLarge);
        QCOMPARE(::symlink("data.bin", QByteArray(folder + "/link").constData()), 0);
        QCOMPARE(
            outcomeOf([&] { ArchiveExtraction::validateExtractedTree(root, CancellationPoll()); }),
            QStringLiteral("invalidInput: 不支持符号链接"));
    }

    // Folders count as items: 10 folders and 99,990 files are exactly the limit.
    void itemLimitOnDisk() {
        const QString root = freshFolder();
        for (int folder = 0; folder < 10; ++folder) {
            const QString path = root + QStringLiteral("/d%1").arg(folder);
            QVERIFY(QDir().mkdir(path));
            const int dir = ::open(QFile::encodeName(path).constData(), O_DIRECTORY | O_CLOEXEC);
            QVERIFY(dir >= 0);
            char name[16];
            for (int file = 0; file < 9'999; ++file) {
                std::snprintf(name, sizeof name, "f%d", file);
                QCOMPARE(::mknodat(dir, name, S_IFREG | 0600, 0), 0);
            }
            ::close(dir);
        }
        QCOMPARE(
            outcomeOf([&] { ArchiveExtraction::validateExtractedTree(root, CancellationPoll()); }),
            QStringLiteral("ok"));
        writeFile(root + QStringLiteral("/one-more"), {});
        QCOMPARE(
            outcomeOf([&] { ArchiveExtraction::validateExtractedTree(root, CancellationPoll()); }),
            QStringLiteral("invalidInput: 条目过多"));
    }
};

QTEST_GUILESS_MAIN(TestExtraction)
#include "tst_extraction.moc"
