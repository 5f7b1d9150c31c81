/*
 * Tests the archive engine against archives that other tools write, so listing, testing and
 * extraction agree with the tree each tool was given. Each data function adds rows through row,
 * which passes archiveRow a Python script prefixed with the writers helpers and the file name that
 * script leaves; it then calls makePendingArchives, and only afterwards does the matching test
 * function fetch its archive path. All test functions share the fixture's m_engine, set up by
 * prepareProgram in initTestCase, and cleanup runs verifyTest after each one.
 */
#include "common/EngineTestSupport.h"
#include "common/TestSupport.h"
#include "common/UnpackFixture.h"
#include "engine/ArchiveEngine.h"
#include "engine/listing/NameEncoding.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace vondle;
using namespace vondle::test;

namespace {

// Small writers of what other tools make, for the scripts below. Each archive holds the tree
// "src" (a folder "docs" with a.txt, and b.txt) unless it says otherwise; the tools are GNU tar,
// cpio, the stream compressors and genisoimage, and Python where only raw bytes show the case.
const QString writers = QStringLiteral(R"(
import struct
def source():
    os.makedirs('src/docs', exist_ok=True)
    open('src/docs/a.txt', 'w').write('alpha\n')
    open('src/b.txt', 'w').write('beta\n')
def tar_bytes(*options):
    source()
    data = subprocess.run(['tar', *options, '-cf', '-', 'src'], check=True,
                          stdout=subprocess.PIPE).stdout
    shutil.rmtree('src')
    return data
def write(name, data):
    open(name, 'wb').write(data)
def through(data, *command):
    return subprocess.run(list(command), input=data, check=True, stdout=subprocess.PIPE).stdout
def header(name, kind, size, data=b''):
    info = tarfile.TarInfo(name)
    info.type, info.size, info.mode, info.mtime = kind, size, 0o755, 1700000000
    return info.tobuf(format=tarfile.USTAR_FORMAT) + data + b'\0' * (-len(data) % 512)
def end_of_tar():
    return b'\0' * 1024
def source_headers():
    return (header('src/', tarfile.DIRTYPE, 0) + header('src/docs/', tarfile.DIRTYPE, 0) +
            header('src/docs/a.txt', tarfile.REGTYPE, 6, b'alpha\n') +
            header('src/b.txt', tarfile.REGTYPE, 5, b'beta\n'))
def zip_bytes(members, system=3):
    data = io.BytesIO()
    with zipfile.ZipFile(data, 'w') as z:
        for name, text in members:
            info = zipfile.ZipInfo(name)
            info.create_system = system
            info.external_attr = 0o644 << 16
            z.writestr(info, text)
    return data.getvalue()
def source_zip():
    return zip_bytes([('src/docs/a.txt', 'alpha\n'), ('src/b.txt', 'beta\n')])
def end_record(data):
    at = data.rfind(b'PK\x05\x06')
    return at, list(struct.unpack('<IHHHHIIH', data[at:at + 22]))
def cpio_binary(big):
    order = '>' if big else '<'
    out = b''
    for name, mode, data in [('src', 0o40755, b''), ('src/docs', 0o40755, b''),
                             ('src/docs/a.txt', 0o100644, b'alpha\n'),
                             ('src/b.txt', 0o100644, b'beta\n'), ('TRAILER!!!', 0, b'')]:
        encoded = name.encode() + b'\0'
        out += struct.pack(order + '13H', 0o70707, 1, 7, mode, 0, 0, 1, 0, 0, 0, len(encoded),
                           len(data) >> 16, len(data) & 0xffff)
        out += encoded + b'\0' * (len(encoded) % 2) + data + b'\0' * (len(data) % 2)
    return out + b'\0' * (-len(out) % 512)
)");

// The tree that source(), source_headers(), source_zip() and cpio_binary() all build: folders end
// in "/", and files read "path=contents", such as "src/b.txt=beta\n" for the 5-byte file b.txt.
const QStringList sourceTree = {QStringLiteral("src/"), QStringLiteral("src/docs/"),
                                QStringLiteral("src/docs/a.txt=alpha\n"),
                                QStringLiteral("src/b.txt=beta\n")};

// Folders end in "/", files are "path=contents": the paths alone, as a listing names them.
QStringList pathsOf(const QStringList& items) {
    // Turns tree items into bare paths: "src/docs/" becomes "src/docs" and
    // "src/docs/a.txt=alpha\n" becomes "src/docs/a.txt".
    QStringList paths;
    for (const QString& item : items)
        paths << (item.endsWith(u'/') ? item.chopped(1) : item.left(item.indexOf(u'=')));
    // Sorted, so a comparison does not depend on the order of the items.
    paths.sort();
    return paths;
}

// Collects the path of each listed entry, sorted, so it can be compared with pathsOf or with a
// literal list whatever order the engine lists in.
QStringList listedPaths(const QList<ArchiveEntry>& entries) {
    QStringList paths;
    for (const ArchiveEntry& entry : entries)
        paths << entry.path;
    paths.sort();
    return paths;
}

} // namespace

// Archives as other tools make them, from TAR dialects and cpio to ZIPs written on Windows and
// every kind of compressed TAR: what unpacks, unpacks to its source with listing, test and
// extraction agreeing; what is refused says why and leaves nothing.
class TestOtherWriters final : public QObject, private UnpackFixture {
    Q_OBJECT

private:
    // Prefixes every script with the writers helpers so it can call tar_bytes, header, zip_bytes
    // and the rest; the returned row still needs its expected value streamed in by the caller.
    QTestData& row(const char* tag, const QString& script, const QString& name) {
        return archiveRow(tag, writers + script, name);
    }

private Q_SLOTS:
    void initTestCase() { prepareProgram(); }
    // Qt calls cleanup after every data row, so verifyTest runs once per archive, not once per
    // test function.
    void cleanup() { verifyTest(); }

    void unpacksAsItsSource_data() {
        QTest::addColumn<QString>("archive");
        // The expected tree uses the same "folder/" and "path=contents" form as sourceTree.
        QTest::addColumn<QStringList>("tree");

        // Listings that 7zz closes with a warning.
        row("tar-with-junk-after-its-end",
            QStringLiteral("write('a.tar', tar_bytes() + b'JUNK' * 37)"), QStringLiteral("a.tar"))
            << sourceTree;
        // Two complete TARs back to back, each with its own end-of-archive zeros; the expected
        // tree is still the single source tree.
        row("two-tars-one-after-the-other",
            QStringLiteral("data = tar_bytes()\nwrite('a.tar', data + data)"),
            QStringLiteral("a.tar"))
            << sourceTree;
        // The pax mtime record holds text rather than a number; the member must still unpack with
        // its contents.
        row("tar-with-a-broken-pax-time", QStringLiteral(R"(
with tarfile.open('a.tar', 'w', format=tarfile.PAX_FORMAT) as t:
    info = tarfile.TarInfo('a.txt')
    info.size, info.pax_headers = 6, {'mtime': 'soon'}
    t.addfile(info, io.BytesIO(b'alpha\n')))"),
            QStringLiteral("a.tar"))
            << QStringList{QStringLiteral("a.txt=alpha\n")};
        // cpio_binary packs 13 16-bit fields per member in the chosen byte order; the name length
        // counts the trailing NUL, and the size is split into a high and a low half, so "alpha\n"
        // gives 0 and 6. Names and data are padded to even lengths, and the whole archive is
        // padded to 512 bytes.
        row("cpio-old-binary-little-endian", QStringLiteral("write('a.cpio', cpio_binary(False))"),
            QStringLiteral("a.cpio"))
            << sourceTree;
        // The same members with '>' as the struct order, so every header field is big-endian.
        row("cpio-old-binary-big-endian", QStringLiteral("write('a.cpio', cpio_binary(True))"),
            QStringLiteral("a.cpio"))
            << sourceTree;
        // 100 zero bytes after the end-of-central-directory record, where a reader that expects
        // the record at the very end will not find it.
        row("zip-padded-after-its-directory",
            QStringLiteral("write('a.zip', source_zip() + b'\\0' * 100)"), QStringLiteral("a.zip"))
            << sourceTree;
        // In the '<IHHHHIIH' end record, index 6 is the central directory's offset. Inserting 100
        // zeros just before the directory and adding 100 to that offset keeps it pointing at the
        // directory, while the local headers before the padding keep their offsets.
        row("zip-padded-before-its-directory", QStringLiteral(R"(
data = source_zip()
at, fields = end_record(data)
start = fields[6]
fields[6] += 100
write('a.zip', data[:start] + b'\0' * 100 + data[start:at] + struct.pack('<IHHHHIIH', *fields)))"),
            QStringLiteral("a.zip"))
            << sourceTree;
        // Puts a ZIP64 end record and its locator where the classic record was, and the classic
        // record follows them. The record's fixed size is 44, both versions are 45, and it holds
        // the real counts, size and offset. The locator points at offset `at`, where the ZIP64
        // record now starts, with 1 disk. Both entry counts in the classic record are set to
        // 0xffff, so a reader has to take the counts from the ZIP64 record.
        row("zip64-end-record-behind-a-classic-one", QStringLiteral(R"(
data = source_zip()
at, fields = end_record(data)
count, size, offset = fields[4], fields[5], fields[6]
zip64 = struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 45, 45, 0, 0, count, count, size, offset)
locator = struct.pack('<IIQI', 0x07064b50, 0, at, 1)
fields[3] = fields[4] = 0xffff
write('a.zip', data[:at] + zip64 + locator + struct.pack('<IHHHHIIH', *fields)))"),
            QStringLiteral("a.zip"))
            << sourceTree;
        // TAR bytes under a .zip name; the expected source tree means the engine must go by
        // content, not by extension.
        row("tar-named-zip", QStringLiteral("write('a.zip', tar_bytes())"), QStringLiteral("a.zip"))
            << sourceTree;
        // Old writers gave a folder the size of its directory file, with no data behind it.
        row("tar-folder-with-a-size", QStringLiteral(R"(
write('a.tar', header('src/', tarfile.DIRTYPE, 4096) + header('src/docs/', tarfile.DIRTYPE, 0) +
      header('src/docs/a.txt', tarfile.REGTYPE, 6, b'alpha\n') +
      header('src/b.txt', tarfile.REGTYPE, 5, b'beta\n') + end_of_tar()))"),
            QStringLiteral("a.tar"))
            << sourceTree;

        // Records that describe members: Solaris access lists before files and folders, a GNU
        // volume label named like the top folder.
        row("tar-access-lists", QStringLiteral(R"(
acl = b'user::rwx,group::r-x,other::r-x\0'
write('a.tar', header('src', b'A', len(acl), acl) + header('src/', tarfile.DIRTYPE, 0) +
      header('src/docs', b'A', len(acl), acl) + header('src/docs/', tarfile.DIRTYPE, 0) +
      header('src/docs/a.txt', b'A', len(acl), acl) +
      header('src/docs/a.txt', tarfile.REGTYPE, 6, b'alpha\n') +
      header('src/b.txt', tarfile.REGTYPE, 5, b'beta\n') + end_of_tar()))"),
            QStringLiteral("a.tar"))
            << sourceTree;
        // GNU tar's -V writes a volume label record named "src", the same as the top folder, and
        // that record must not turn into a member of its own.
        row("tar-volume-label", QStringLiteral("write('a.tar', tar_bytes('-V', 'src'))"),
            QStringLiteral("a.tar"))
            << sourceTree;
        // Only the top folder has an access list here, and the TAR sits inside a gzip stream.
        row("tar-gz-access-lists", QStringLiteral(R"(
acl = b'user::rwx,group::r-x,other::r-x\0'
data = (header('src', b'A', len(acl), acl) + header('src/', tarfile.DIRTYPE, 0) +
        header('src/docs/', tarfile.DIRTYPE, 0) +
        header('src/docs/a.txt', tarfile.REGTYPE, 6, b'alpha\n') +
        header('src/b.txt', tarfile.REGTYPE, 5, b'beta\n') + end_of_tar())
write('a.tar.gz', gzip.compress(data)))"),
            QStringLiteral("a.tar.gz"))
            << sourceTree;

        // Every compressed TAR, by name and by content.
        const struct {
            const char* tag;
            const char* name;
            // Pasted verbatim as the rest of a Python argument list, so it must be quoted,
            // comma-separated words.
            const char* command;
        } compressed[] = {
            {"tar-zst", "a.tar.zst", "'zstd', '-q', '-c'"},
            {"tzst", "a.tzst", "'zstd', '-q', '-c'"},
            {"tar-Z", "a.tar.Z", "'compress', '-c'"},
            {"taz", "a.taz", "'compress', '-c'"},
            {"tar-lzma", "a.tar.lzma", "'lzma', '-c'"},
            {"tlz-of-lzma", "a.tlz", "'lzma', '-c'"},
            {"tlz-of-lzip", "a.tlz", "'lzip', '-c'"},
            {"tar-lz", "a.tar.lz", "'lzip', '-c'"},
            {"tbz", "a.tbz", "'bzip2', '-c'"},
            {"tb2", "a.tb2", "'bzip2', '-c'"},
            {"gz-holding-a-tar", "a.gz", "'gzip', '-c'"},
            {"xz-holding-a-tar", "data.xz", "'xz', '-c'"},
        };
        // Each kind becomes one row, such as "write('a.tar.zst', through(tar_bytes(), 'zstd',
        // '-q', '-c'))"; two names share a compressor, so both the suffix and the bytes are
        // covered.
        for (const auto& kind : compressed) {
            row(kind.tag,
                QStringLiteral("write('%1', through(tar_bytes(), %2))")
                    .arg(QLatin1String(kind.name), QLatin1String(kind.command)),
                QLatin1String(kind.name))
                << sourceTree;
        }
        // A pax-format TAR compressed by compress, under a .pax.Z name.
        row("pax-Z",
            QStringLiteral(
                "write('a.pax.Z', through(tar_bytes('--format=pax'), 'compress', '-c'))"),
            QStringLiteral("a.pax.Z"))
            << sourceTree;
        // cpio takes its member list from find on stdin; the newc archive is then gzipped.
        row("cpio-gz", QStringLiteral(R"(
source()
listing = subprocess.run(['find', 'src'], check=True, stdout=subprocess.PIPE).stdout
archive = subprocess.run(['cpio', '--quiet', '-o', '-H', 'newc'], input=listing, check=True,
                         stdout=subprocess.PIPE).stdout
shutil.rmtree('src')
write('a.cpio.gz', gzip.compress(archive)))"),
            QStringLiteral("a.cpio.gz"))
            << sourceTree;
        // genisoimage puts the contents of src at the image root, so the expected tree has no
        // "src/" prefix; compress replaces a.iso with a.iso.Z.
        row("iso-Z", QStringLiteral(R"(
source()
subprocess.run(['genisoimage', '-quiet', '-R', '-J', '-o', 'a.iso', 'src'], check=True)
shutil.rmtree('src')
subprocess.run(['compress', 'a.iso'], check=True))"),
            QStringLiteral("a.iso.Z"))
            << QStringList{QStringLiteral("docs/"), QStringLiteral("docs/a.txt=alpha\n"),
                           QStringLiteral("b.txt=beta\n")};

        // Names: a ZIP written on Windows with backslashes; a TAR from a Chinese Windows.
        row("zip-with-windows-separators", QStringLiteral(R"(
write('a.zip', zip_bytes([('src\\docs\\a.txt', 'alpha\n'), ('src\\b.txt', 'beta\n')], 0)))"),
            QStringLiteral("a.zip"))
            << QStringList{QStringLiteral("src/"), QStringLiteral("src/docs/"),
                           QStringLiteral("src/docs/a.txt=alpha\n"),
                           QStringLiteral("src/b.txt=beta\n")};
        // The names are stored as GBK bytes, while the expected tree holds them as decoded text,
        // so the listing must read them as GBK to pass.
        row("tar-with-gbk-names", QStringLiteral(R"(
with tarfile.open('a.tar', 'w', format=tarfile.GNU_FORMAT, encoding='gbk') as t:
    for name, data in [('资料/说明.txt', b'alpha\n'), ('目录.txt', b'beta\n')]:
        info = tarfile.TarInfo(name)
        info.size = len(data)
        t.addfile(info, io.BytesIO(data)))"),
            QStringLiteral("a.tar"))
            << QStringList{QStringLiteral("资料/"), QStringLiteral("资料/说明.txt=alpha\n"),
                           QStringLiteral("目录.txt=beta\n")};
        // Called only after every row of this data function has been added.
        makePendingArchives();
    }

    void unpacksAsItsSource() {
        QFETCH(QString, archive);
        QFETCH(QStringList, tree);
        // Fails with the path as its message, so a script that did not leave its archive is named.
        QVERIFY2(QFileInfo::exists(archive), qPrintable(archive));
        // Every file is listed, and nothing that is not in the tree; a folder may be only implied.
        const QStringList listed = listedPaths(m_engine->list(archive, {}));
        // The tree's paths, folders included, so a listed folder matches even though it is stored
        // as "folder/".
        const QStringList paths = pathsOf(tree);
        for (const QString& path : listed)
            QVERIFY2(paths.contains(path), qPrintable(path));
        // Only files must be listed; folders are skipped because a listing may leave them implied
        // by their files' paths.
        for (const QString& item : tree) {
            if (!item.endsWith(u'/'))
                QVERIFY2(listed.contains(item.left(item.indexOf(u'='))), qPrintable(item));
        }
        // test must succeed too, not just list and extract.
        QCOMPARE(outcomeOf([&] { m_engine->test(archive, {}); }), QStringLiteral("ok"));
        const QString destination = freshFolder() + QStringLiteral("/out");
        QCOMPARE(outcomeOf([&] { m_engine->extract(archive, destination, {}, {}); }),
                 QStringLiteral("ok"));
        // Compares the whole extracted tree, names and contents, with what the tree items
        // describe.
        QCOMPARE(treeFingerprint(destination), expectedTree(tree));
    }

    // %1 stands for the archive's path.
    void refusedWithItsReason_data() {
        QTest::addColumn<QString>("archive");
        // The expected outcome for both list and extract, as a kind, a colon and the engine's
        // message.
        QTest::addColumn<QString>("outcome");

        const QString unsafe = QStringLiteral("invalidInput: 压缩包包含不安全路径");
        const QString damaged = QStringLiteral("commandFailed: 压缩包已损坏，或不是支持的格式。");
        // The doubled backslashes pass through C++ and then Python escaping, so the stored name is
        // ..\..\x.txt, written with create_system 0; with backslashes read as separators it climbs
        // two levels out of the destination.
        row("zip-windows-name-climbing",
            QStringLiteral(
                "write('a.zip', zip_bytes([('ok.txt', 'x'), ('..\\\\..\\\\x.txt', 'x')], 0))"),
            QStringLiteral("a.zip"))
            << unsafe;
        // One access list, then a.txt, then A.TXT, two names that differ only in case.
        row("tar-duplicate-beside-an-access-list", QStringLiteral(R"(
acl = b'user::rw-\0'
write('a.tar', header('a.txt', b'A', len(acl), acl) + header('a.txt', tarfile.REGTYPE, 1, b'x') +
      header('A.TXT', tarfile.REGTYPE, 1, b'y') + end_of_tar()))"),
            QStringLiteral("a.tar"))
            << QStringLiteral("invalidInput: 压缩包含有同名或大小写冲突的条目，解压可能覆盖内容");
        // Random bytes make the stream large, so cutting it in half ends it partway through the
        // compressed data.
        row("tar-zst-cut-short", QStringLiteral(R"(
data = through(tar_bytes() + os.urandom(300000), 'zstd', '-q', '-c')
write('a.tar.zst', data[:len(data) // 2]))"),
            QStringLiteral("a.tar.zst"))
            << damaged;
        // A valid compress stream whose content is text, not a TAR.
        row("tar-Z-without-a-tar",
            QStringLiteral("write('a.tar.Z', through(b'no tar here\\n' * 100, 'compress', '-c'))"),
            QStringLiteral("a.tar.Z"))
            << QStringLiteral("failed: 无法读取 TAR.GZ 内容");
        // Junk after a complete bzip2 stream must be refused, not ignored.
        row("tbz-with-junk-after-its-stream",
            QStringLiteral("write('a.tbz', through(tar_bytes(), 'bzip2', '-c') + b'junk' * 8)"),
            QStringLiteral("a.tbz"))
            << damaged;
        // The same junk after a complete lzip stream.
        row("tlz-with-junk-after-its-stream",
            QStringLiteral("write('a.tlz', through(tar_bytes(), 'lzip', '-c') + b'junk' * 8)"),
            QStringLiteral("a.tlz"))
            << damaged;
        // GNU tar's 0.1 dialect keeps the map in a pax record; this one points past the file.
        row("sparse-map-beyond-its-file", QStringLiteral(R"(
with tarfile.open('a.tar', 'w', format=tarfile.PAX_FORMAT) as t:
    info = tarfile.TarInfo('GNUSparseFile.1/f')
    info.size = 4
    info.pax_headers = {'GNU.sparse.major': '0', 'GNU.sparse.minor': '1',
                        'GNU.sparse.name': 'f', 'GNU.sparse.size': '100',
                        'GNU.sparse.numblocks': '1', 'GNU.sparse.map': '98,4'}
    t.addfile(info, io.BytesIO(b'data')))"),
            QStringLiteral("a.tar"))
            << damaged;
        // About 100000 bytes stored with -mx=0 and cut into 30k volumes give several parts; every
        // file but a.7z.002 is deleted, so the engine sees a middle volume alone.
        row("second-volume-of-a-7z", QStringLiteral(R"(
write('noise.bin', os.urandom(100000))
subprocess.run(['$7ZZ', 'a', '-mx=0', '-v30k', 'a.7z', 'noise.bin'], check=True,
               stdout=subprocess.DEVNULL)
for name in os.listdir('.'):
    if name != 'a.7z.002':
        os.remove(name))"),
            QStringLiteral("a.7z.002"))
            << QStringLiteral("invalidInput: 这是分卷压缩包的一部分，请选择第一卷：%1");
        // Called only after every refusal row has been added.
        makePendingArchives();
    }

    void refusedWithItsReason() {
        QFETCH(QString, archive);
        QFETCH(QString, outcome);
        QVERIFY2(QFileInfo::exists(archive), qPrintable(archive));
        // Puts this row's archive path into the outcomes that name it.
        outcome.replace(QStringLiteral("%1"), archive);
        // Hashed before any call, so verifyNothingLeft can compare the archive with its bytes as
        // the row created it.
        const QByteArray hash = sha256(readFile(archive));
        QCOMPARE(outcomeOf([&] { m_engine->list(archive, {}); }), outcome);
        // The destination lies beside the archive, the folder that verifyNothingLeft is given the
        // archive for.
        const QString destination = QFileInfo(archive).absolutePath() + QStringLiteral("/out");
        // Extraction must stop with the same outcome as listing.
        QCOMPARE(outcomeOf([&] { m_engine->extract(archive, destination, {}, {}); }), outcome);
        verifyNothingLeft(archive, hash);
    }

    // A stream of one file lists that file: its name (the gzip header's, else the stem) and its
    // size where the stream states it.
    void singleStreamsListTheirFile_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("entry");

        // 50 lines of the 9 bytes "one line\n" make 450 bytes, the size in the rows below that
        // state one.
        const QString text = QStringLiteral("write('notes.txt', b'one line\\n' * 50)\n");
        // The xz stream records its uncompressed size, and its name is the stem "notes.txt".
        row("xz",
            text +
                QStringLiteral(
                    "write('notes.txt.xz', through(open('notes.txt', 'rb').read(), 'xz', '-c'))"),
            QStringLiteral("notes.txt.xz"))
            << QStringLiteral("450 notes.txt");
        // gzip records the original name in its header, so the listing shows notes.txt even after
        // the file is renamed.
        row("gz-names-its-file",
            text + QStringLiteral("subprocess.run(['gzip', 'notes.txt'], check=True)\n"
                                  "os.rename('notes.txt.gz', 'renamed.gz')"),
            QStringLiteral("renamed.gz"))
            << QStringLiteral("450 notes.txt");
        // --no-content-size leaves the size out of the frame, so -1 is expected.
        row("zst-states-no-size",
            text + QStringLiteral("subprocess.run(['zstd', '-q', '--rm', '--no-content-size', "
                                  "'notes.txt'], check=True)"),
            QStringLiteral("notes.txt.zst"))
            << QStringLiteral("-1 notes.txt");
        // The lzip case also expects -1 for the size.
        row("lz", text + QStringLiteral("subprocess.run(['lzip', 'notes.txt'], check=True)"),
            QStringLiteral("notes.txt.lz"))
            << QStringLiteral("-1 notes.txt");
        makePendingArchives();
    }

    void singleStreamsListTheirFile() {
        QFETCH(QString, archive);
        QFETCH(QString, entry);
        const QList<ArchiveEntry> entries = m_engine->list(archive, {});
        QCOMPARE(entries.size(), 1);
        // Size and path joined by one space, as in "450 notes.txt".
        QCOMPARE(QString::number(entries.first().size) + u' ' + entries.first().path, entry);
        const QString destination = freshFolder() + QStringLiteral("/out");
        QCOMPARE(outcomeOf([&] { m_engine->extract(archive, destination, {}, {}); }),
                 QStringLiteral("ok"));
        // The file is read back under the listed name, so listing and extraction must agree on
        // that name.
        QCOMPARE(readFile(destination + u'/' + entries.first().path),
                 QByteArray("one line\n").repeated(50));
    }

    // GNU tar's sparse files unpack to the file itself: its pax dialects, which the compressor
    // would write condensed, with their holes kept; its old format, which the compressor cannot
    // read from a pipe, from a compressed TAR too.
    void sparseMembersUnpackToTheirBytes_data() {
        QTest::addColumn<QString>("archive");
        // True only for the pax dialects, whose holes the extracted file must keep on disk.
        QTest::addColumn<bool>("holesKept");
        const struct {
            const char* tag;
            const char* options;
        } formats[] = {{"pax-0.0", "'--format=posix', '--sparse-version=0.0'"},
                       {"pax-0.1", "'--format=posix', '--sparse-version=0.1'"},
                       {"pax-1.0", "'--format=posix', '--sparse-version=1.0'"},
                       {"gnu", "'--format=gnu'"}};
        // Four formats, each plain and gzipped, make eight rows such as "pax-0.1.gz" with archive
        // a.tar.gz.
        for (const auto& format : formats) {
            for (const char* compression : {"", ".gz"}) {
                const QString name = QStringLiteral("a.tar") + QLatin1String(compression);
                // The tag joins format and suffix, so each of the eight rows has its own tag.
                const QByteArray tag = QByteArray(format.tag) + compression;
                // The file is 3 MiB plus 3 bytes long, with 600 bytes at 1 MiB and "end" at 3 MiB.
                // '%2' is an empty Python string for the plain TAR, so gzip runs only for the .gz
                // rows.
                row(tag.constData(),
                    QStringLiteral(R"(
os.makedirs('src')
with open('src/holes.bin', 'wb') as f:
    f.seek(1 << 20)
    f.write(b'middle' * 100)
    f.seek(3 << 20)
    f.write(b'end')
subprocess.run(['tar', '--sparse', %1, '-cf', 'a.tar', 'src'], check=True)
shutil.rmtree('src')
if '%2':
    subprocess.run(['gzip', 'a.tar'], check=True))")
                        .arg(QLatin1String(format.options), QLatin1String(compression)),
                    name)
                    << QByteArray(format.tag).startsWith("pax");
            }
        }
        // Called only after all eight rows have been added.
        makePendingArchives();
    }

    void sparseMembersUnpackToTheirBytes() {
        QFETCH(QString, archive);
        // (3 << 20) + 3 is 3145731 zero bytes, the full logical length.
        QByteArray expected((3 << 20) + 3, '\0');
        expected.replace(1 << 20, 600, QByteArray("middle").repeated(100));
        expected.replace(3 << 20, 3, "end");
        const QList<ArchiveEntry> entries = m_engine->list(archive, {});
        // Exactly these two paths: any name that a sparse dialect uses in its headers must not
        // appear.
        QCOMPARE(listedPaths(entries),
                 (QStringList{QStringLiteral("src"), QStringLiteral("src/holes.bin")}));
        const QString destination = freshFolder() + QStringLiteral("/out");
        QCOMPARE(outcomeOf([&] { m_engine->extract(archive, destination, {}, {}); }),
                 QStringLiteral("ok"));
        // The src folder must hold only holes.bin, with no second file.
        QCOMPARE(folderNames(destination + QStringLiteral("/src")),
                 QStringList{QStringLiteral("holes.bin")});
        QVERIFY(readFile(destination + QStringLiteral("/src/holes.bin")) == expected);
        QFETCH(bool, holesKept);
        // st_blocks counts 512-byte units, so this requires under 1 MiB allocated for a file that
        // is 3 MiB long.
        if (holesKept)
            QVERIFY(statusOf(destination + QStringLiteral("/src/holes.bin")).st_blocks * 512 <
                    (1 << 20));
    }

    // A name whose chosen encoding reads a control character is refused, as any such name is;
    // the choice reads a compressed TAR's names too.
    void decodedControlCharactersAreRefused() {
        // surrogateescape carries the four raw bytes through Python unchanged, so the header
        // stores exactly those bytes; a gzipped copy follows for the compressed case.
        const QString script = writers + QStringLiteral(R"(
name = b'\x81\x30\x81\x30.txt'.decode('utf-8', 'surrogateescape')
write('a.tar', header(name, tarfile.REGTYPE, 1, b'x') + end_of_tar())
write('a.tar.gz', gzip.compress(open('a.tar', 'rb').read())))");
        // pendingArchive gives the path of a.tar; the gzipped copy sits beside it with ".gz"
        // added.
        const QString tar = pendingArchive(script, QStringLiteral("a.tar"));
        makePendingArchives();
        // With Gb18030 chosen, the names are read in that encoding, not as UTF-8.
        m_engine->setNameEncoding(NameEncoding::Choice::Gb18030);
        for (const QString& archive : QStringList{tar, tar + QStringLiteral(".gz")}) {
            QCOMPARE(outcomeOf([&] { m_engine->list(archive, {}); }),
                     QStringLiteral("invalidInput: 压缩包包含不安全路径"));
        }
        // Puts the engine's name encoding back to Auto.
        m_engine->setNameEncoding(NameEncoding::Choice::Auto);
    }
};

// Uses a QCoreApplication, since no widgets are involved.
QTEST_GUILESS_MAIN(TestOtherWriters)
#include "tst_otherwriters.moc"
