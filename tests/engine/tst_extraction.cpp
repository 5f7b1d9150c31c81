/*
 * Drives the archive engine through extraction, listing and testing of archives built from Python
 * scripts, from RAR fixtures or by the engine's own compress. Each check compares an outcome
 * string, the unpacked tree or the progress snapshots, and then confirms that no staging folder,
 * child process or change to the archive is left behind. Data functions queue their archive
 * scripts with archiveRow or pendingArchive and then call makePendingArchives, so the test
 * functions get paths whose existence they check first. StageWatch runs on a thread of its own
 * while an extraction is in progress, which lets a test prove the unpacking had already begun, or
 * cancel it at that moment. A killer thread, a 7zz that only exits with 97, and named pipes,
 * sockets and devices cause failures from outside the engine.
 */
#include "common/EngineTestSupport.h"
#include "common/TestSupport.h"
#include "common/UnpackFixture.h"
#include "engine/ArchiveEngine.h"
#include "engine/EngineError.h"
#include "engine/ResourceFolder.h"
#include "engine/files/ArchiveNames.h"
#include "engine/files/OutputNaming.h"
#include "engine/files/UniqueFd.h"
#include "records/ArchiveOptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <stop_token>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>

using namespace vondle;
using namespace vondle::test;

// Registered so that ArchiveFormat and NameCollision can be data-table column types that QFETCH
// reads back.
Q_DECLARE_METATYPE(vondle::ArchiveFormat)
Q_DECLARE_METATYPE(vondle::NameCollision)

namespace {

// How the engine's gzip decoder shows in a process's argument list.
QByteArray decompressorProgram() {
    // canonicalFilePath resolves links and relative parts into one absolute path, encoded to bytes
    // for comparison with process arguments; for a file that does not exist it is empty.
    return QFile::encodeName(QFileInfo(ResourceFolder::bundledDecompressor()).canonicalFilePath());
}

// Only among this program's children: other tests running at the same time start the same
// programs.
bool killChildWithArguments(const QByteArrayList& arguments) {
    // Stays false when no matching child is found or every kill fails; one successful SIGKILL is
    // enough to make it true.
    bool killed = false;
    // The kill sits on the left of the || so that it runs for every matching child, even after an
    // earlier one has already been killed.
    for (qint64 pid : processesWithArguments(arguments, QCoreApplication::applicationPid()))
        killed = ::kill(pid_t(pid), SIGKILL) == 0 || killed;
    return killed;
}

// Watches the staging folders that appear in `folder` from a thread of its own, and notes whether
// one of them ever held unpacked members; `onMembers`, when given, runs the first time. It waits
// on the file system's notices (inotify) rather than looking now and then: a watch is set on each
// folder before the folder is looked into, so nothing made in between goes unnoticed.
class StageWatch {
public:
    // The jthread member is initialized last, so watch() starts only after m_folder and
    // m_onMembers are set; watching begins the moment the object is built, before the caller
    // starts the extraction.
    explicit StageWatch(QString folder, std::function<void()> onMembers = {})
        : m_folder(std::move(folder))
        , m_onMembers(std::move(onMembers))
        , m_thread([this](std::stop_token stop) { watch(stop); }) {}

    // Ends the watch; whether members were seen.
    bool sawMembers() {
        // The loop ends when waitReadable, which is handed the same stop token, returns false; if
        // the watcher has already returned after seeing members, the request has no effect.
        m_thread.request_stop();
        // The join makes sure m_saw is read only after the watcher has stopped; on a second call
        // the thread is no longer joinable and the stored result is returned again.
        if (m_thread.joinable())
            m_thread.join();
        return m_saw;
    }

private:
    // Each pass adds watches, scans every staging folder's extracted subfolder, and returns on the
    // first one with an entry; if no folder has one, it blocks until a notice arrives and then
    // scans everything again.
    void watch(const std::stop_token& stop) {
        // Non-blocking, so that the draining read below returns once the queue is empty instead of
        // waiting; IN_CLOEXEC keeps the descriptor out of programs started later.
        const UniqueFd notices(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
        // Without notices the watcher could only miss things, so the whole test run stops here.
        if (!notices)
            qFatal("inotify_init1: %s", std::strerror(errno));
        // Reports only entries created or moved into a folder; a repeated watch on the same path
        // just renews it, and a watch on a folder that does not exist yet fails quietly, since its
        // return value is ignored.
        const auto follow = [&](const QString& path) {
            ::inotify_add_watch(notices.get(), QFile::encodeName(path).constData(),
                                IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
        };
        // The parent is watched before the first scan, so a staging folder created just after the
        // scan still produces a notice that starts another pass.
        follow(m_folder);
        while (true) {
            // Every pass rescans from scratch, so an entry made before its folder's watch was set
            // is still found on the next pass.
            for (const QString& stage : stagingFoldersIn(m_folder)) {
                const QString stagePath = m_folder + QLatin1Char('/') + stage;
                const QString unpacked = stagePath + QStringLiteral("/extracted");
                // The watch on the stage catches the later creation of extracted; the watch on
                // extracted catches entries made in it, and both are set before extracted is
                // listed.
                follow(stagePath);
                follow(unpacked);
                // A stage whose extracted folder is missing or still empty shows no members yet,
                // so the scan moves on to the next stage.
                if (folderNames(unpacked).isEmpty())
                    continue;
                // Recorded before the callback runs; because the function returns right
                // afterwards, the callback runs at most once.
                m_saw = true;
                if (m_onMembers)
                    m_onMembers();
                return;
            }
            // Blocks until the notice descriptor has something to read; false means a stop was
            // requested, and m_saw stays false.
            if (!waitReadable(notices.get(), stop))
                return;
            // Only the fact that something changed matters, not what: the queue is drained until
            // read fails on the empty non-blocking descriptor, so the next wait blocks again.
            char events[4096];
            while (::read(notices.get(), events, sizeof events) > 0) {
            }
        }
    }

    const QString m_folder;
    const std::function<void()> m_onMembers;
    // Written on the watcher thread and read by sawMembers after the join.
    std::atomic<bool> m_saw = false;
    // Being declared last, it is also destroyed first: the jthread destructor requests a stop and
    // joins before the fields the watcher uses are destroyed.
    std::jthread m_thread; // last: it starts once everything above exists
};

// A ZIP that starts with `first` (a Python list of (member, data) pairs), which the unpacking
// meets at once, then a member that takes it a while and `count` small members: the listing of
// so many members is read, and `first` refused, well after the unpacking has begun.
QString membersFirst(const QString& first, int count) {
    // arg fills the lowest-numbered marker first, so count goes into %1 and first into %2;
    // membersFirst("[]", 20000) writes no leading members, then big.bin of 48 MiB of zeros, then
    // f/00000.txt through f/19999.txt, each one byte long.
    return QStringLiteral(R"(
with zipfile.ZipFile('a.zip', 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:
    for member, data in %2:
        z.writestr(member, data)
    z.writestr('big.bin', b'\0' * (48 << 20))
    for i in range(%1):
        z.writestr('f/{:05d}.txt'.format(i), b'x'))")
        .arg(count)
        .arg(first);
}

} // namespace

// Unpacking, listing and testing archives through the engine: what they give, what they refuse,
// and that a refusal, a failure or a cancel leaves nothing behind.
class TestExtraction final : public QObject, private UnpackFixture {
    Q_OBJECT

private:
    // Runs extract inside outcomeOf and requires the returned path to equal the requested
    // destination, so a renumbered destination fails here; the returned string, such as "ok" or
    // "kind: sentence", is what callers compare.
    QString extractOutcome(const QString& archive, const QString& destination,
                           const QString& password = {}, const ProgressCallback& progress = {}) {
        return outcomeOf([&] {
            QCOMPARE(m_engine->extract(archive, destination, password, progress), destination);
        });
    }

    // Root of the tree packed by the compress tests; extracted copies are compared against its
    // fingerprint.
    QString m_source;
    // Keys name the case and values are archive paths; the archives exist only once
    // makePendingArchives at the end of initTestCase has run.
    QMap<QString, QString> m_archives; // made once for the tests that need one archive each

private Q_SLOTS:
    // Builds the shared source tree and the archives used by several tests once, before any test
    // function runs.
    void initTestCase() {
        prepareProgram();

        m_source = m_root.filePath(QStringLiteral("source"));
        QByteArray text;
        // 800 lines that cycle through 7 variants give a text that compresses well.
        for (int i = 0; i < 800; ++i)
            text += "一行可以压缩的文字 line " + QByteArray::number(i % 7) + '\n';
        // The names cover non-ASCII, an empty file, a hidden file, a leading dash that a command
        // line could read as a switch, nested folders and an empty folder, each of which must
        // survive a compress and extract round trip.
        writeFile(m_source + QStringLiteral("/素材/readme.txt"), text);
        writeFile(m_source + QStringLiteral("/素材/空文件.txt"), {});
        writeFile(m_source + QStringLiteral("/素材/.hidden"), "h");
        writeFile(m_source + QStringLiteral("/素材/-notes.txt"), "a name like a switch");
        // 1536 KiB of random bytes that compression cannot shrink; the progress check later counts
        // on the total being larger than this.
        writeFile(m_source + QStringLiteral("/素材/sub/deeper/data.bin"),
                  randomBytes(1536 * 1024, 7));
        QVERIFY(QDir().mkpath(m_source + QStringLiteral("/素材/empty-folder")));

        // The byte at offset 4000 is inverted; with 65536 random bytes stored near the start of
        // the ZIP, that offset lies inside the member's data rather than in the listing at the
        // end.
        m_archives[QStringLiteral("damaged")] = pendingArchive(QStringLiteral(R"(
zipped('a.zip', [('data.bin', os.urandom(65536))])
data = bytearray(open('a.zip', 'rb').read())
data[4000] ^= 0xFF
open('a.zip', 'wb').write(data))"),
                                                               QStringLiteral("a.zip"));
        // The destination out already exists and holds the user's keep file; extraction must
        // refuse rather than merge into it.
        m_archives[QStringLiteral("existing")] =
            pendingArchive(QStringLiteral("zipped('a.zip', [('a.txt', 'x')])\nos.mkdir('out')\n"
                                          "open('out/keep', 'w').write('mine')"),
                           QStringLiteral("a.zip"));
        // The same gzip-compressed TAR is also copied to backup.gz, a name without a TAR ending,
        // which listingFindsTheRightPath lists against backup.TGZ.
        m_archives[QStringLiteral("backup")] = pendingArchive(
            QStringLiteral("tarred('backup.TGZ', [member('a.txt', data=b'a'), member('b.txt', "
                           "data=b'b')], 'w:gz')\nshutil.copy('backup.TGZ', 'backup.gz')"),
            QStringLiteral("backup.TGZ"));
        // Big enough that the unpacking is still writing when the test cancels it.
        m_archives[QStringLiteral("big")] = pendingArchive(QStringLiteral(R"(
zeros = b'\0' * (8 << 20)
tarred('big.tar.xz', [member('f%02d' % i, data=zeros) for i in range(12)], 'w:xz', preset=0))"),
                                                           QStringLiteral("big.tar.xz"));
        // The same twelve members of 8 MiB of zeros, 96 MiB in all, compressed with gzip at level
        // 1, so that the gzip decoder child runs long enough to be killed or cancelled.
        m_archives[QStringLiteral("bigGz")] = pendingArchive(QStringLiteral(R"(
zeros = b'\0' * (8 << 20)
tarred('big.tar.gz', [member('f%02d' % i, data=zeros) for i in range(12)], 'w:gz', compresslevel=1))"),
                                                             QStringLiteral("big.tar.gz"));
        // A ZIP of twelve members of 8 MiB of zeros at the lowest deflate level, for the cancel
        // test.
        m_archives[QStringLiteral("bigZip")] = pendingArchive(QStringLiteral(R"(
with zipfile.ZipFile('big.zip', 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:
    for i in range(12):
        z.writestr('f%02d' % i, b'\0' * (8 << 20)))"),
                                                              QStringLiteral("big.zip"));
        // Packed from inside s with '.', so the members have no s prefix; -mx=1 keeps the packing
        // fast, and s is removed so that only big.7z remains beside it.
        m_archives[QStringLiteral("big7z")] = pendingArchive(QStringLiteral(R"(
os.makedirs('s')
for i in range(12):
    open('s/f%02d' % i, 'wb').write(b'\0' * (8 << 20))
subprocess.run(['$7ZZ', 'a', '-mx=1', '../big.7z', '.'], cwd='s', check=True, stdout=subprocess.DEVNULL)
shutil.rmtree('s'))"),
                                                             QStringLiteral("big.7z"));
        // No leading members and 20000 tiny ones after the 48 MiB member, so that a cancel can
        // land while the ZIP's listing is still being read.
        m_archives[QStringLiteral("manyZip")] =
            pendingArchive(membersFirst(QStringLiteral("[]"), 20000), QStringLiteral("a.zip"));
        // Builds every archive queued above in one go.
        makePendingArchives();
    }

    // Runs the fixture's verifyTest after each test function and each data row, so a failure there
    // counts against that row.
    void cleanup() { verifyTest(); }

    // Every archive the listing must refuse: nothing may be unpacked, staged or published, and
    // the listing itself says the same.
    void hostileArchivesAreRefused_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("outcome");

        // Outcome strings are an error kind, a colon and the user-facing sentence; these three are
        // the sentences for unsafe paths, links and names that collide.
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
        // In the Python source the name is a\..\..\evil.txt; read with backslashes as separators
        // it climbs two levels above the destination, and the expected outcome is the unsafe-path
        // sentence.
        archiveRow("zip-backslash-path",
                   QStringLiteral(R"(zipped('a.zip', [('a\\..\\..\\evil.txt', 'x')]))"),
                   QStringLiteral("a.zip"))
            << unsafe;
        // A name made of nothing but a carriage return counts as unsafe, even though the member ok
        // beside it is harmless.
        archiveRow("zip-name-of-carriage-return",
                   QStringLiteral(R"(zipped('a.zip', [('ok', 'x'), ('\r', 'x')]))"),
                   QStringLiteral("a.zip"))
            << unsafe;
        // The member's data is the link target /etc/passwd; the TAR rows below use a relative
        // target a.txt and are refused just the same, so any link at all is refused.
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
        // These two names differ only in letter case and would land on the same file on a file
        // system that ignores case.
        archiveRow("zip-case-collision",
                   QStringLiteral("zipped('a.zip', [('Read.me', 'x'), ('read.ME', 'y')])"),
                   QStringLiteral("a.zip"))
            << collision;
        // The first name has é as one code point, the second has e followed by a combining accent;
        // after normalization the names are equal, so they collide.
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
        archiveRow(
            "tar-xz-symlink",
            QStringLiteral(
                "tarred('a.tar.xz', [member('a.txt', data=b'a'), member('l', tarfile.SYMTYPE, "
                "'/etc/passwd')], 'w:xz')"),
            QStringLiteral("a.tar.xz"))
            << link;
        archiveRow("tar-bz2-absolute-path",
                   QStringLiteral("tarred('a.tar.bz2', [member('/tmp/vondle-evil.txt', "
                                  "data=b'a')], 'w:bz2')"),
                   QStringLiteral("a.tar.bz2"))
            << unsafe;
        // The gzip layer holds plain text rather than a TAR, so the failure comes from reading the
        // TAR and not from the damaged-archive sentence.
        archiveRow("tgz-holding-no-tar", QStringLiteral(R"(
with gzip.GzipFile(filename='notes.txt', mode='wb', fileobj=open('a.tgz', 'wb')) as g:
    g.write(b'plain text'))"),
                   QStringLiteral("a.tgz"))
            << QStringLiteral("failed: 无法读取 TAR.GZ 内容");
        // Each RAR fixture holding a symbolic, hard or Windows-style link is copied in as a.rar
        // and must be refused as a link.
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
        // Taken before anything runs, so that verifyNothingLeft can compare the archive against it
        // afterwards.
        const QByteArray hash = sha256(readFile(archive));
        const QString destination = QFileInfo(archive).absolutePath() + QStringLiteral("/out");

        // Extraction is checked on its own first, so that anything left behind is attributed to
        // extraction before list and test run.
        QCOMPARE(extractOutcome(archive, destination), outcome);
        verifyNothingLeft(archive, hash);
        // The listing must fail with exactly the same outcome string; any entries it would have
        // returned are not used.
        QCOMPARE(outcomeOf([&] { m_engine->list(archive, {}); }), outcome);
        // A compressed TAR is tested through its listing, so the test refuses it too, although
        // the compressor alone would accept it.
        if (ArchiveNames::isCompressedTar(archive))
            QCOMPARE(outcomeOf([&] { m_engine->test(archive, {}); }), outcome);
        // Checked a second time, because list and test must leave nothing behind either.
        verifyNothingLeft(archive, hash);
    }

    // The unpacking runs beside the listing: a listing refused after the unpacking has begun to
    // write still ends it, with the listing's own message, and leaves neither staging folder nor
    // child nor anything published, inside the archive's folder or through a link outside it.
    void refusalEndsTheUnpackingAhead_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("outcome");
        // Whether the unpacking shows members before the refusal; 7zz may give up at once on a
        // hard link it is not allowed to make.
        QTest::addColumn<bool>("showsMembers");

        // The 48 MiB member and 20000 small ones put the ZIP's listing, which the refusal depends
        // on, well after the first members, so StageWatch sees members before the refusal, as
        // showsMembers true demands.
        archiveRow("zip-slip", membersFirst(QStringLiteral("[('../evil.txt', 'x')]"), 20000),
                   QStringLiteral("a.zip"))
            << QStringLiteral("invalidInput: 压缩包包含不安全路径") << true;
        // The same layout, refused this time because Read.me and read.ME collide instead of
        // because of a climbing name.
        archiveRow("zip-case-collision",
                   membersFirst(QStringLiteral("[('Read.me', 'x'), ('read.ME', 'y')]"), 20000),
                   QStringLiteral("a.zip"))
            << QStringLiteral("invalidInput: 压缩包含有同名或大小写冲突的条目，解压可能覆盖内容")
            << true;
        // The link leads out of the staging folder, and the member after it would be written
        // through it if anything but the staging folder were writable.
        archiveRow("zip-link-out-then-through-it",
                   QStringLiteral("os.makedirs('../outside', exist_ok=True)\n") +
                       membersFirst(QStringLiteral("[(zip_symlink('out'), "
                                                   "os.path.abspath('../outside')), "
                                                   "('out/evil.txt', 'x')]"),
                                    20000),
                   QStringLiteral("a.zip"))
            << QStringLiteral("invalidInput: 压缩包包含链接") << true;
        // A hard link to a file outside, then a member of the same name: writing that member
        // into the linked file would change the file outside.
        archiveRow("tar-hard-link-out-then-into-it", QStringLiteral(R"(
os.makedirs('../outside', exist_ok=True)
open('../outside/kept.txt', 'w').write('kept')
members = [member('h', tarfile.LNKTYPE, os.path.abspath('../outside/kept.txt')),
           member('h', data=b'overwritten'), member('big.bin', data=b'\0' * (48 << 20))]
members += [member('f/{:05d}.txt'.format(i), data=b'x') for i in range(20000)]
tarred('a.tar', members))"),
                   QStringLiteral("a.tar"))
            << QStringLiteral("invalidInput: 压缩包包含链接") << false;
        // Refused only when the whole listing has been counted.
        archiveRow("zip-one-member-too-many", membersFirst(QStringLiteral("[]"), 100000),
                   QStringLiteral("a.zip"))
            << QStringLiteral("invalidInput: 条目过多") << true;
        // The link rows create a folder named outside next to the row's folder, and the tar row
        // puts kept.txt in it; the test function later checks what that folder holds.
        makePendingArchives();
    }

    void refusalEndsTheUnpackingAhead() {
        QFETCH(QString, archive);
        QFETCH(QString, outcome);
        QFETCH(bool, showsMembers);
        QVERIFY(QFileInfo::exists(archive));
        const QByteArray hash = sha256(readFile(archive));
        const QString folder = QFileInfo(archive).absolutePath();

        // Started before the extraction, so that no staging folder it makes can appear unwatched.
        StageWatch watch(folder);
        QCOMPARE(extractOutcome(archive, folder + QStringLiteral("/out")), outcome);
        // Called once extraction has returned, so the watcher has either seen members already or
        // is stopped at this point.
        const bool sawMembers = watch.sawMembers();
        // Rows with showsMembers false pass whether or not members were seen, because 7zz may give
        // up before writing any.
        QVERIFY2(sawMembers || !showsMembers,
                 "the unpacking had not begun when the listing was refused");
        verifyNothingLeft(archive, hash);
        // No process still has the archive path among its arguments, so no child started on this
        // archive outlived the refusal.
        QCOMPARE(processesWithArguments({QFile::encodeName(archive)},
                                        QCoreApplication::applicationPid()),
                 QList<qint64>());
        // Any name other than kept.txt, such as evil.txt written through the link, fails the
        // check, and kept.txt must still read kept; when the folder is empty the loop checks
        // nothing.
        const QString outside = m_root.filePath(QStringLiteral("outside"));
        for (const QString& name : folderNames(outside)) {
            QCOMPARE(name, QStringLiteral("kept.txt"));
            QCOMPARE(readFile(outside + QStringLiteral("/kept.txt")), QByteArray("kept"));
        }
    }

    // With the listing beside the unpacking, passwords decide as before: the listing asks for
    // the password of a 7z whose names are encrypted, the unpacking for the others, and a missing
    // or wrong password leaves nothing behind.
    void passwordsDecideAsBefore_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("outcome");
        // The two sentences the compressor side produces: a password was needed, or the one given
        // was wrong.
        const QString needed = QStringLiteral("commandFailed: 此压缩包需要密码。");
        const QString wrong = QStringLiteral("commandFailed: 密码不正确。");
        // %1 takes the quoted 7zz switch and %2 the archive name; -psecret sets the password
        // secret, which the right tries supply.
        const QString script = QStringLiteral(R"(
os.makedirs('s')
open('s/a.txt', 'w').write('hello')
open('s/b.bin', 'wb').write(os.urandom(200000))
subprocess.run(['$7ZZ', 'a', '-psecret', %1, '../%2', '.'], cwd='s', check=True,
               stdout=subprocess.DEVNULL)
shutil.rmtree('s'))");
        // -mhe=on encrypts the 7z headers, so even the names cannot be listed without the
        // password; -mem picks the ZIP encryption method, AES-256 or the traditional ZipCrypto.
        const struct {
            const char* tag;
            const char* switches;
            const char* name;
        } kinds[] = {{"7z-names-encrypted", "'-mhe=on'", "a.7z"},
                     {"7z-contents-encrypted", "'-mhe=off'", "a.7z"},
                     {"zip-aes", "'-mem=AES256'", "a.zip"},
                     {"zip-crypto", "'-mem=ZipCrypto'", "a.zip"}};
        for (const auto& kind : kinds) {
            const QString name = QString::fromLatin1(kind.name);
            const QString make = script.arg(QString::fromLatin1(kind.switches), name);
            // Every kind gets three rows, no password, a wrong one and the right one, each named
            // by its tag plus " none", " wrong" or " right".
            const struct {
                const char* given;
                QString password;
                QString outcome;
            } tries[] = {{" none", QString(), needed},
                         {" wrong", QStringLiteral("wrong"), wrong},
                         {" right", QStringLiteral("secret"), QStringLiteral("ok")}};
            // pendingArchive is called once per row, so each of the three tries gets an archive of
            // its own, built by the same script.
            for (const auto& attempt : tries)
                QTest::newRow(QByteArray(QByteArray(kind.tag) + attempt.given).constData())
                    << pendingArchive(make, name) << attempt.password << attempt.outcome;
        }
        makePendingArchives();
    }

    void passwordsDecideAsBefore() {
        QFETCH(QString, archive);
        QFETCH(QString, password);
        QFETCH(QString, outcome);
        QVERIFY(QFileInfo::exists(archive));
        const QByteArray hash = sha256(readFile(archive));
        const QString destination = QFileInfo(archive).absolutePath() + QStringLiteral("/out");
        QCOMPARE(extractOutcome(archive, destination, password), outcome);
        // A failing row ends after checking that nothing was left; only the right password goes on
        // to read the content back.
        if (outcome != QStringLiteral("ok")) {
            verifyNothingLeft(archive, hash);
            return;
        }
        // Only a.txt is compared; b.bin is not read back.
        QCOMPARE(readFile(destination + QStringLiteral("/a.txt")), QByteArray("hello"));
        QCOMPARE(stagingFoldersIn(QFileInfo(archive).absolutePath()), QStringList());
    }

    // Whatever the engine packs, it unpacks to the same tree, and reports the two snapshots of
    // its own around the compressor's.
    void extractsWhatTheEngineMakes_data() {
        // A nonzero volumeMB must split the archive into several files; at 1 MiB, the 1.5 MiB
        // random file alone forces a split.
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
        // compress returns the files it wrote, and the first of them is the one extraction is
        // given, volumes included.
        const QStringList made = m_engine->compress(
            {m_source + QStringLiteral("/素材")},
            folder + QStringLiteral("/归档.") + fileExtension(format), options, {});
        QVERIFY(volumeMB == 0 || made.size() > 1);
        const QString archive = made.first();

        // The destination name contains a space and non-ASCII characters.
        const QString destination = folder + QStringLiteral("/归档 已解压");
        ProgressLog log;
        QCOMPARE(extractOutcome(archive, destination, password, log.callback()),
                 QStringLiteral("ok"));
        // The source root holds only 素材, and so does the destination, so the fingerprints must
        // match down to the empty folder and the empty file.
        QCOMPARE(treeFingerprint(destination), treeFingerprint(m_source));
        QCOMPARE(stagingFoldersIn(folder), QStringList());

        const QList<ArchiveProgress> snapshots = log.snapshots();
        QVERIFY(snapshots.size() >= 2);
        // The total is taken from the first snapshot and reused in every comparison below.
        const qint64 total = *snapshots.first().totalBytes;
        // 1536 * 1024 = 1572864 bytes is the size of data.bin alone, so a total that also counts
        // readme.txt must be larger.
        QVERIFY(total > 1536 * 1024);
        // The first snapshot carries only the phase and the total, with no fraction or bytes done
        // yet.
        QCOMPARE(snapshots.first(),
                 (ArchiveProgress{std::nullopt, QStringLiteral("正在解压"), std::nullopt, total,
                                  std::nullopt, std::nullopt}));
        // The last snapshot has fraction 1.0 and bytes done equal to the total, in the finished
        // phase.
        QCOMPARE(snapshots.last(), (ArchiveProgress{1.0, QStringLiteral("解压完成"), total, total,
                                                    std::nullopt, std::nullopt}));
        for (const ArchiveProgress& snapshot : snapshots)
            QCOMPARE(snapshot.totalBytes, total);
        // Testing the same archive with the same password must also succeed.
        QCOMPARE(outcomeOf([&] { m_engine->test(archive, password); }), QStringLiteral("ok"));
    }

    // Compressed layers are unpacked down to their members; what 7zz writes for a pipe is an
    // empty regular file, which passes the on-disk check.
    void extractsOtherFormats_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QStringList>("expected");

        // Three members: a folder entry, a file inside it and one file at the top level. Expected
        // trees write each entry as path=content, with a trailing / for a folder.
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
        // Two gzip members one after the other make one stream, the TAR split between them.
        archiveRow("tar-gz-of-two-members",
                   QStringLiteral(R"(
tarred('whole.tar', %1)
data = open('whole.tar', 'rb').read()
open('a.tar.gz', 'wb').write(gzip.compress(data[:700]) + gzip.compress(data[700:]))
os.remove('whole.tar'))")
                       .arg(members),
                   QStringLiteral("a.tar.gz"))
            << tree;
        // A bare gzip, not a TAR, unpacks to the single file notes.txt holding the decompressed
        // text.
        archiveRow("plain-gz", QStringLiteral(R"(
with gzip.GzipFile(filename='notes.txt', mode='wb', fileobj=open('notes.txt.gz', 'wb')) as g:
    g.write(b'plain text'))"),
                   QStringLiteral("notes.txt.gz"))
            << QStringList{QStringLiteral("notes.txt=plain text")};
        // The FIFO member p comes out as an empty entry, and the check in extractsOtherFormats
        // requires every top-level item to be a regular file or a folder.
        archiveRow("tar-with-fifo",
                   QStringLiteral("tarred('a.tar', [member('a.txt', data=b'a'), member('p', "
                                  "tarfile.FIFOTYPE)])"),
                   QStringLiteral("a.tar"))
            << QStringList{QStringLiteral("a.txt=a"), QStringLiteral("p=")};
        // A ZIP with no members extracts successfully to an empty tree instead of failing.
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
        // Only the top level is checked for file type; a pipe, socket or device written there
        // would fail this check.
        for (const QString& item : folderNames(destination)) {
            const mode_t mode = statusOf(destination + QLatin1Char('/') + item).st_mode;
            QVERIFY2(S_ISREG(mode) || S_ISDIR(mode), qPrintable(item));
        }
        QCOMPARE(stagingFoldersIn(QFileInfo(archive).absolutePath()), QStringList());
    }

    // The RAR fixtures: listed as their notes say, unpacked exactly as a bare 7zz unpacks them,
    // and accepted by the test.
    void rarFixtures_data() {
        // entries and bytes are the count and the summed size the fixture's listing must give; for
        // example, rar4 lists 5 entries whose sizes add up to 473 bytes.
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
        // Only part1 is named, and the other volumes must lie beside it, which is why the test
        // copies the whole fixture folder.
        QTest::newRow("rar4-multivolume")
            << QStringLiteral("rar4_multivolume.part1.rar") << QString() << 1 << qint64(20111);
    }

    void rarFixtures() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, entries);
        QFETCH(qint64, bytes);
        const QString folder = freshFolder();
        // Copying every fixture puts multivolume parts next to part1 and keeps the extraction out
        // of the fixture folder.
        for (const QString& fixture : folderNames(fixturesDir() + QStringLiteral("/rar")))
            QFile::copy(fixturesDir() + QStringLiteral("/rar/") + fixture,
                        folder + QLatin1Char('/') + fixture);
        const QString archive = folder + QLatin1Char('/') + name;

        // Called outside outcomeOf, so a refusal here ends the row as an error instead of
        // producing an outcome string.
        const QList<ArchiveEntry> listed = m_engine->list(archive, password);
        QCOMPARE(listed.size(), entries);
        qint64 total = 0;
        for (const ArchiveEntry& entry : listed)
            total += entry.size;
        QCOMPARE(total, bytes);

        const QString destination = folder + QStringLiteral("/out");
        QCOMPARE(extractOutcome(archive, destination, password), QStringLiteral("ok"));
        // The reference tree comes from running 7zz directly with the same password, and the
        // engine's tree must be identical to it.
        const QString oracle = m_root.filePath(QStringLiteral("oracle-") + name);
        QVERIFY(extractWith7zz(archive, oracle, password));
        QCOMPARE(treeFingerprint(destination), treeFingerprint(oracle));
        // Testing with the same password must also succeed.
        QCOMPARE(outcomeOf([&] { m_engine->test(archive, password); }), QStringLiteral("ok"));
    }

    void passwordsReachTheCompressorOnlyOnStandardInput() {
        const QString folder = freshFolder();
        const QString archive = folder + QStringLiteral("/secret.7z");
        // The archive is protected with right-pw, and the wrong password tried below differs from
        // it.
        m_engine->compress(
            {m_source + QStringLiteral("/素材")}, archive,
            ArchiveOptions(ArchiveFormat::SevenZip, 1, QStringLiteral("right-pw"), 0, true), {});
        const QByteArray hash = sha256(readFile(archive));
        const QString wrong = QStringLiteral("wrong-pw-7");
        // The initializer list runs both operations before the loop compares each result with the
        // wrong-password sentence.
        for (const QString& outcome :
             {outcomeOf([&] { m_engine->test(archive, wrong); }),
              extractOutcome(archive, folder + QStringLiteral("/out"), wrong)})
            QCOMPARE(outcome, QStringLiteral("commandFailed: 密码不正确。"));
        // Neither failed try may leave anything behind or change the archive.
        verifyNothingLeft(archive, hash);
        // Without a password the compressor's prompt meets the null device and gives up at once
        // instead of waiting.
        const QString locked = fixturesDir() + QStringLiteral("/rar/rar4_encrypted_headers.rar");
        // The RAR with encrypted headers, listed without any password, must end with the
        // password-needed sentence.
        QCOMPARE(outcomeOf([&] { m_engine->list(locked, {}); }),
                 QStringLiteral("commandFailed: 此压缩包需要密码。"));
    }

    void damagedArchiveFailsInTheCompressor() {
        const QString archive = m_archives.value(QStringLiteral("damaged"));
        QVERIFY(QFileInfo::exists(archive));
        const QByteArray hash = sha256(readFile(archive));
        const QString damaged = QStringLiteral("commandFailed: 压缩包已损坏，或不是支持的格式。");
        // The test operation and the extraction both report the damage with the same sentence.
        QCOMPARE(outcomeOf([&] { m_engine->test(archive, {}); }), damaged);
        // archive.out is the destination, and verifyNothingLeft then requires it not to exist.
        QCOMPARE(extractOutcome(archive, archive + QStringLiteral(".out")), damaged);
        verifyNothingLeft(archive, hash);
    }

    // Damaged compressed TARs: every operation fails with the usual sentence, nothing is left.
    void damagedCompressedTarsFail_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("outcome");

        const QString damaged = QStringLiteral("commandFailed: 压缩包已损坏，或不是支持的格式。");
        // A TAR of one 300000-byte random member cannot be compressed much, so cutting the
        // compressed stream at 150000 bytes lands in its middle; and with the 512-byte header
        // first, data[:100000] ends inside the member itself.
        const QString random =
            QStringLiteral("tarred('whole.tar', [member('a.bin', data=os.urandom(300000))])\n"
                           "data = open('whole.tar', 'rb').read()\nos.remove('whole.tar')\n");
        archiveRow("tar-gz-truncated",
                   random + QStringLiteral("open('a.tar.gz', 'wb').write(gzip.compress(data)[:"
                                           "150000])"),
                   QStringLiteral("a.tar.gz"))
            << damaged;
        // lzma.compress writes the .xz container by default, so the cut is made inside an .xz
        // stream.
        archiveRow("tar-xz-truncated", random + QStringLiteral(R"(
import lzma
open('a.tar.xz', 'wb').write(lzma.compress(data)[:150000]))"),
                   QStringLiteral("a.tar.xz"))
            << damaged;
        // The gzip stream itself is whole, but the bytes after it, which are not another gzip
        // member, count as damage.
        archiveRow("tar-gz-with-trailing-garbage",
                   random + QStringLiteral("open('a.tar.gz', 'wb').write(gzip.compress(data) + "
                                           "b'trailing garbage')"),
                   QStringLiteral("a.tar.gz"))
            << damaged;
        // The gzip layer is whole; the TAR in it ends inside its member.
        archiveRow("tar-gz-holding-a-cut-tar",
                   random + QStringLiteral("open('a.tar.gz', 'wb').write(gzip.compress(data[:"
                                           "100000]))"),
                   QStringLiteral("a.tar.gz"))
            << QStringLiteral("failed: 无法读取 TAR.GZ 内容");
        makePendingArchives();
    }
    void damagedCompressedTarsFail() {
        QFETCH(QString, archive);
        QFETCH(QString, outcome);
        QVERIFY(QFileInfo::exists(archive));
        const QByteArray hash = sha256(readFile(archive));
        // Each row gives the same outcome for extract, list and test, and the final check covers
        // all three.
        QCOMPARE(extractOutcome(archive, archive + QStringLiteral(".out")), outcome);
        QCOMPARE(outcomeOf([&] { m_engine->list(archive, {}); }), outcome);
        QCOMPARE(outcomeOf([&] { m_engine->test(archive, {}); }), outcome);
        verifyNothingLeft(archive, hash);
    }

    // A child of the stream killed from outside (the decompressor, the TAR's reader or its
    // unpacker) fails the operation, however little the others had received: never an empty
    // archive. Nothing is left, and no child outlives the operation.
    void killedStreamChildFails_data() {
        QTest::addColumn<QString>("archive"); // of m_archives
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArrayList>("victim"); // arguments that name the child

        const QString xz = QStringLiteral("big");
        const QString gz = QStringLiteral("bigGz");
        // 7zz decompresses to standard output with e -so, and the TAR side reads standard input
        // with x, l or t -si; these argument pairs pick out the child to kill.
        const QByteArrayList decompressor = {"e", "-so"};
        // The gzip decoder is matched by its program path alone.
        const QByteArrayList decoder = {decompressorProgram()};
        const QString extract = QStringLiteral("extract");
        QTest::newRow("extract, decompressor") << xz << extract << decompressor;
        QTest::newRow("extract, unpacker") << xz << extract << QByteArrayList{"x", "-si"};
        QTest::newRow("extract, lister") << xz << extract << QByteArrayList{"l", "-si"};
        QTest::newRow("list, decompressor") << xz << QStringLiteral("list") << decompressor;
        QTest::newRow("test, decompressor") << xz << QStringLiteral("test") << decompressor;
        QTest::newRow("test, tester") << xz << QStringLiteral("test") << QByteArrayList{"t", "-si"};
        QTest::newRow("extract, gzip decoder") << gz << extract << decoder;
        QTest::newRow("list, gzip decoder") << gz << QStringLiteral("list") << decoder;
        QTest::newRow("test, gzip decoder") << gz << QStringLiteral("test") << decoder;
    }
    void killedStreamChildFails() {
        QFETCH(QString, archive);
        QFETCH(QString, operation);
        QFETCH(QByteArrayList, victim);
        // The row holds a key into m_archives; it is replaced here by the archive path.
        archive = m_archives.value(archive);
        QVERIFY(QFileInfo::exists(archive));
        // decompressorProgram's canonical path is empty when the decoder file cannot be found, so
        // this also catches a decoder that is missing.
        QVERIFY(!victim.contains(QByteArray())); // every process's list ends in an empty one
        const QByteArray hash = sha256(readFile(archive));
        std::atomic<bool> done = false;
        std::atomic<bool> killed = false;
        // The killer polls every 200 microseconds until it has killed a match or the operation has
        // returned; 96 MiB of zeros keep the stream running long enough to be caught.
        std::thread killer([&] {
            while (!done && !killed) {
                killed = killChildWithArguments(victim);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        const QString outcome = outcomeOf([&] {
            if (operation == QStringLiteral("extract"))
                m_engine->extract(archive, archive + QStringLiteral(".out"), {}, {});
            else if (operation == QStringLiteral("list"))
                m_engine->list(archive, {});
            else
                m_engine->test(archive, {});
        });
        // done stops a killer that never found its victim, and the check right after it then fails
        // the row.
        done = true;
        killer.join();
        QVERIFY(killed);
        // Which end of the stream notices first is a race: the killed child's status, or the
        // reader after it finding the stream cut short. Either is the operation's failure.
        QVERIFY2(outcome.startsWith(QStringLiteral("commandFailed: ")) ||
                     outcome.startsWith(QStringLiteral("failed: ")),
                 qPrintable(outcome));
        verifyNothingLeft(archive, hash);
        // No process anywhere still names the archive, on top of the narrower check that this
        // program has no children left.
        QVERIFY(!processWithArgumentExists(QFile::encodeName(archive)));
        // Other tests may be decoding at the same time: only this program's children count.
        QCOMPARE(childProcessesOf(QCoreApplication::applicationPid()), QList<qint64>());
    }

    // A pipe named like an archive, a socket or a device is refused before any child starts:
    // the stand-in compressor fails every run, so a run would show in the outcome, and the
    // real one would wait on the pipe for ever.
    void specialFilesAreRefusedBeforeAnyChild_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("operation");
        // The pipe and socket kinds are made by name in a fresh folder, while /dev/zero is used as
        // it is; each kind is tried with list, extract and test, twelve rows in all.
        for (const char* kind : {"pipe.zip", "pipe.tar.gz", "socket.7z", "/dev/zero"}) {
            for (const char* operation : {"list", "extract", "test"})
                QTest::newRow(QByteArray(QByteArray(operation) + ' ' + kind).constData())
                    << QString::fromUtf8(kind) << QString::fromUtf8(operation);
        }
    }

    void specialFilesAreRefusedBeforeAnyChild() {
        QFETCH(QString, kind);
        QFETCH(QString, operation);
        const QString folder = freshFolder();
        QString special = kind;
        if (kind.startsWith(QStringLiteral("pipe"))) {
            special = folder + QLatin1Char('/') + kind;
            // Opening a named pipe for reading blocks until a writer appears, which is why the
            // operation must refuse it before any child starts.
            QCOMPARE(::mkfifo(encoded(special).constData(), 0600), 0);
        } else if (kind.startsWith(QStringLiteral("socket"))) {
            special = folder + QLatin1Char('/') + kind;
            // Binding a Unix socket to the path is what creates the socket file there; the file
            // stays in place after the descriptor is closed.
            UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = encoded(special);
            // sun_path has a fixed size and the name needs room for its terminating zero, which
            // the zero-initialized address already holds after the copy.
            QVERIFY(size_t(name.size()) < sizeof address.sun_path);
            std::copy(name.begin(), name.end(), address.sun_path);
            QCOMPARE(::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address),
                     0);
        }
        // Taken after the special file exists, so comparing afterwards shows that the operation
        // added nothing to the folder.
        const QStringList before = folderNames(folder);
        // An engine whose 7zz script only exits with 97: if any child had started, the outcome
        // would show that failure instead of the refusal.
        ArchiveEngine failing(
            writeScript(m_root.filePath(QStringLiteral("failing/7zz")), QStringLiteral("exit 97")));
        const QString outcome = outcomeOf([&] {
            if (operation == QStringLiteral("list"))
                failing.list(special, {});
            else if (operation == QStringLiteral("extract"))
                failing.extract(special, folder + QStringLiteral("/out"), {}, {});
            else
                failing.test(special, {});
        });
        // The refusal sentence ends with the path exactly as it was given, /dev/zero included.
        QCOMPARE(outcome, QStringLiteral("invalidInput: 这不是普通文件：") + special);
        QCOMPARE(folderNames(folder), before);
    }

    void existingDestinationIsNeverTouched() {
        const QString archive = m_archives.value(QStringLiteral("existing"));
        const QString destination = QFileInfo(archive).absolutePath() + QStringLiteral("/out");
        // Fingerprint of the existing out folder, compared afterwards to show it was not touched.
        const QMap<QString, QString> before = treeFingerprint(destination);
        QCOMPARE(extractOutcome(archive, destination),
                 QStringLiteral("invalidInput: 目标已存在，不会覆盖"));
        QCOMPARE(treeFingerprint(destination), before);
        // Only the archive and out remain, so no staging folder and no renumbered copy was left.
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

        // The stem keeps .part1 and adds the extracted suffix; the numbering goes after all of it,
        // as in "x.part1 已解压 (2)".
        const QString zip = QStringLiteral("zipped('x.part1.zip', [('a.txt', 'a')])");
        const QString zipName = QStringLiteral("x.part1.zip");
        const QString stem = QStringLiteral("x.part1 已解压");
        // With Renumber and only the plain name taken during the run, the published folder gets
        // (2).
        archiveRow("numbered at the end of the name", zip, zipName)
            << QStringList() << QStringList{stem + u'/'} << NameCollision::Renumber
            << stem + QStringLiteral(" (2)");
        // With (2) already taken beforehand and the plain name taken during the run, numbering
        // skips to (3).
        archiveRow("numbers taken before are passed over", zip, zipName)
            << QStringList{stem + QStringLiteral(" (2)")} << QStringList{stem + u'/'}
            << NameCollision::Renumber << stem + QStringLiteral(" (3)");
        // The stem of backup.tgz drops the whole .tgz ending; the name taken here is a file, not a
        // folder.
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
        // take writes "taken" either as a file or, for a name ending in /, as theirs.txt inside a
        // folder of that name.
        const auto take = [&](const QStringList& names) {
            for (const QString& name : names) {
                const QString at = folder + u'/' + name;
                writeFile(name.endsWith(u'/') ? at + QStringLiteral("theirs.txt") : at, "taken");
            }
        };
        take(takenBefore);
        std::atomic<bool> taken = false;
        // The names are taken at the first snapshot in the extracting phase, so they appear while
        // the unpacking runs; exchange makes sure they are taken only once.
        const ProgressCallback progress = [&](const ArchiveProgress& snapshot) {
            if (snapshot.phase == QStringLiteral("正在解压") && !taken.exchange(true))
                take(takenMeanwhile);
        };
        QString result;
        const QString outcome = outcomeOf([&] {
            // The destination is folder/extractionStem(archive), the name a caller would pick,
            // passed along with the row's collision rule.
            result =
                m_engine->extract(archive, folder + u'/' + OutputNaming::extractionStem(archive),
                                  {}, progress, {}, collision);
        });
        // Proves that the names really were taken while the extraction was running.
        QVERIFY(taken);

        // The folder must hold the archive, the first path part of each taken name and the
        // published folder if there is one, sorted for comparison with folderNames.
        QStringList expected = {QFileInfo(archive).fileName()};
        for (const QString& name : takenBefore + takenMeanwhile)
            expected << name.section(u'/', 0, 0);
        if (!published.isEmpty())
            expected << published;
        expected.sort();
        QCOMPARE(folderNames(folder), expected);
        // The other run's files must still read "taken", so nothing was written over them.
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
        // extract returns the path it actually published, renumbered when needed.
        QCOMPARE(result, folder + u'/' + published);
        QCOMPARE(treeFingerprint(result), expectedTree({QStringLiteral("a.txt=a")}));
    }

    void listingFindsTheRightPath() {
        // A path that does not exist fails with the not-exists sentence rather than a compressor
        // error.
        QCOMPARE(
            outcomeOf([&] { m_engine->list(m_root.filePath(QStringLiteral("none.zip")), {}); }),
            QStringLiteral("invalidInput: 压缩文件不存在"));
        const QString tgz = m_archives.value(QStringLiteral("backup"));
        // backup.TGZ holds a.txt and b.txt, so the listing must have 2 entries.
        QCOMPARE(m_engine->list(tgz, {}).size(), 2);
        // A name without a TAR ending is listed by what its stream holds: here the same TAR.
        const QList<ArchiveEntry> gz =
            m_engine->list(QFileInfo(tgz).absolutePath() + QStringLiteral("/backup.gz"), {});
        // The listing of the .gz copy must equal the TGZ's listing entry for entry.
        QCOMPARE(gz, m_engine->list(tgz, {}));
    }

    void cancellingTheStreamLeavesNothing_data() {
        QTest::addColumn<QString>("archive"); // of m_archives
        QTest::newRow("tar.xz") << QStringLiteral("big");
        QTest::newRow("tar.gz") << QStringLiteral("bigGz");
        QTest::newRow("zip") << QStringLiteral("bigZip");
        QTest::newRow("7z") << QStringLiteral("big7z");
        // Cancelled while the listing of many members is still being read.
        QTest::newRow("zip-listing-unread") << QStringLiteral("manyZip");
    }
    void cancellingTheStreamLeavesNothing() {
        QFETCH(QString, archive);
        archive = m_archives.value(archive);
        QVERIFY(QFileInfo::exists(archive));
        const QByteArray hash = sha256(readFile(archive));
        const QString folder = QFileInfo(archive).absolutePath();
        // Cancels as soon as the stream has been unpacked into its first member.
        StageWatch watch(folder, [this] { m_engine->cancel(); });
        ProgressLog log;
        const QString outcome =
            extractOutcome(archive, folder + QStringLiteral("/out"), {}, log.callback());
        const bool sawMembers = watch.sawMembers();
        // If no members were seen, the cancel never ran, so the outcome below would mean nothing.
        QVERIFY(sawMembers);
        QCOMPARE(outcome, QStringLiteral("cancelled"));
        verifyNothingLeft(archive, hash);
        // No snapshot may report the finished phase once the run has been cancelled.
        QVERIFY(!log.phases().contains(QStringLiteral("解压完成")));
    }
};

// Runs the test class under a core application without a GUI.
QTEST_GUILESS_MAIN(TestExtraction)
#include "tst_extraction.moc"
