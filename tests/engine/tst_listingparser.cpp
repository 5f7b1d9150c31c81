#include "common/TestSupport.h"
#include "engine/EngineError.h"
#include "engine/EngineLimits.h"
#include "engine/files/ArchiveNames.h"
#include "engine/listing/ListingParser.h"

#include <QDir>
#include <QTest>

using namespace vondle;

namespace {

const QByteArray banner = "\n7-Zip (z) 26.03 (x64)\n 64-bit locale=C.UTF-8 Threads:2\n\n"
                          "Scanning the drive for archives:\n1 file, 392 bytes (1 KiB)\n\n"
                          "Listing archive: /tmp/a.zip\n\n--\nPath = /tmp/a.zip\nType = zip\n"
                          "Physical Size = 392\n\n";

// A listing as 7zz prints it: the banner and the archive's own block, the separator, then one
// block per member, each followed by an empty line.
QByteArray listing(const QList<QByteArray>& blocks, const QByteArray& preamble = banner) {
    QByteArray text = preamble + "----------\n";
    for (const QByteArray& block : blocks)
        text += block + "\n";
    return text;
}

QByteArray file(const QByteArray& path, const QByteArray& size = "1", const QByteArray& more = {}) {
    return "Path = " + path + "\nFolder = -\nSize = " + size + "\nPacked Size = 1\n" + more;
}

QString refusal(const QByteArray& text) {
    const auto error = test::thrownBy<EngineError>([&] { ListingParser::parse(text); });
    return error ? error->errorDescription() : QString();
}

QStringList paths(const ParsedListing& parsed) {
    QStringList result;
    for (const ArchiveEntry& entry : parsed.entries)
        result << entry.path;
    return result;
}

const QString unsafe = QStringLiteral("压缩包包含不安全路径");
const QString collision = QStringLiteral("压缩包含有同名或大小写冲突的条目，解压可能覆盖内容");
const QString linked = QStringLiteral("压缩包包含链接");
const QString badSize = QStringLiteral("压缩包大小格式异常");
const QString malformed = QStringLiteral("压缩包列表格式异常");
const QString tooLarge = QStringLiteral("压缩包解压后过大");
const QString damaged = QStringLiteral("压缩包已损坏，或不是支持的格式。");

// What the bundled 7zz listed for one small archive of each format (data/listings/record.sh).
QString recordings() {
    return vondle::test::testsSourceDir() + QStringLiteral("/engine/data/listings");
}

QByteArray recording(const QString& name) {
    return test::readFile(recordings() + QLatin1Char('/') + name + QStringLiteral(".out"));
}

// What the parser must read from each recording. An entry is "<size> <path>", a folder's path
// ending in "/", so that a mismatch reads at a glance.
struct RecordedListing {
    const char* name;
    const char* type;
    bool declaresAllSizes;
    QStringList entries;
    qint64 totalBytes;
};

// The same folder in ZIP, 7z and TAR: folders are flagged by "Folder = +" (ZIP, TAR) or only by
// the "D" attribute (7z shows no Folder line), the empty one named in Chinese. TAR lists empty
// link lines for every member: they are no links.
const QStringList docs = {QStringLiteral("0 docs/"), QStringLiteral("6 docs/readme.txt"),
                          QStringLiteral("0 docs/空/"), QStringLiteral("20 docs/说明.txt")};

const RecordedListing listingTable[] = {
    {"zip", "zip", true, docs, 26},
    {"7z",
     "7z",
     true,
     {QStringLiteral("0 docs/"), QStringLiteral("0 docs/空/"), QStringLiteral("6 docs/readme.txt"),
      QStringLiteral("20 docs/说明.txt")},
     26},
    {"tar", "tar", true, docs, 26},
    // The outer layer of a .tar.gz: one member, the TAR, whose size gzip only claims.
    {"tar-gz-layer", "gzip", false, {QStringLiteral("4096 docs.tar")}, 4096},
    {"gz", "gzip", false, {QStringLiteral("240 notes.txt")}, 240},
    // bzip2 states no size and xz no path: each is one file named after the archive, and both
    // unpack unbounded.
    {"bz2", "bzip2", false, {QStringLiteral("-1 notes.txt")}, 0},
    {"xz", "xz", false, {QStringLiteral("240 notes.txt")}, 240},
    // The first volume of a split 7z: the volume set's own block comes first and names the type.
    {"7z-volume", "Split", true, {QStringLiteral("3000 noise.bin")}, 3000},
    // Windows attributes only ("A", "D"); a shortcut is an ordinary file.
    {"rar4",
     "Rar",
     true,
     {QStringLiteral("16 testdir/test.txt"), QStringLiteral("16 test.txt"),
      QStringLiteral("441 testshortcut.lnk"), QStringLiteral("0 testdir/"),
      QStringLiteral("0 testemptydir/")},
     473},
    {"rar5",
     "Rar5",
     true,
     {QStringLiteral("0 testdir/"), QStringLiteral("1200 test.bin"),
      QStringLiteral("4096 test1.bin"), QStringLiteral("4096 test2.bin"),
      QStringLiteral("4096 test3.bin"), QStringLiteral("4096 test4.bin"),
      QStringLiteral("4096 test5.bin"), QStringLiteral("4096 test6.bin")},
     25776},
};

const QByteArray tarPreamble = "--\nPath = /tmp/a.tar\nType = tar\nCode Page = UTF-8\n\n";

// A TAR member as 7zz shows it: the type flag leads its characteristics.
QByteArray tarMember(const QByteArray& path, const QByteArray& type = "0",
                     const QByteArray& size = "1", const QByteArray& more = " POSIX ASCII") {
    return "Path = " + path + "\nFolder = " + (type == "5" ? "+" : "-") + "\nSize = " + size +
           "\nCharacteristics = " + type + more + "\n";
}

QByteArray zipMember(const QByteArray& path, const QByteArray& host,
                     const QByteArray& characteristics = {}) {
    return file(path, "1", "Characteristics = " + characteristics + "\nHost OS = " + host + "\n");
}

// What the listing says besides its entries, in one line.
QString traits(const ParsedListing& parsed) {
    return QStringLiteral("metadata=%1 sparse=%2 laterVolume=%3 total=%4")
        .arg(parsed.metadataRecords)
        .arg(int(parsed.mayHoldPaxSparse))
        .arg(int(parsed.laterVolume))
        .arg(parsed.totalBytes);
}

QStringList summary(const QList<ArchiveEntry>& entries) {
    QStringList result;
    for (const ArchiveEntry& entry : entries) {
        result << QString::number(entry.size) + QLatin1Char(' ') + entry.path +
                      (entry.isDirectory ? QStringLiteral("/") : QString());
    }
    return result;
}

} // namespace

class TestListingParser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rules_data();
    void rules();
    void entriesCarryIdsSizesAndFolders();
    void sizeDeclarationsTellWhetherTheyBoundUnpacking_data();
    void sizeDeclarationsTellWhetherTheyBoundUnpacking();
    void limitsAtTheBoundary_data();
    void limitsAtTheBoundary();
    void dialects_data();
    void dialects();
    void isSafe_data();
    void isSafe();
    void compressedTarNames_data();
    void compressedTarNames();
    void recordedListings_data();
    void recordedListings();
    void everyRecordingHasARow();
};

void TestListingParser::rules_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("accepted");

    // Shape of the text.
    QTest::newRow("no-separator-only-banner")
        << banner + "Path = a.txt\nSize = 1\n"
        << QStringLiteral("无法可靠读取压缩包目录") << QStringList();
    QTest::newRow("preamble-properties-make-no-entry")
        << listing({file("a.txt")}) << QString() << QStringList{QStringLiteral("a.txt")};
    QTest::newRow("no-empty-line-between-entries")
        << listing({file("a.txt") + file("b.txt")}) << QString()
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")};
    QByteArray crlf = listing({file("a.txt"), file("dir/b.txt")});
    crlf.replace("\n", "\r\n");
    QTest::newRow("crlf-lines") << crlf << QString()
                                << QStringList{QStringLiteral("a.txt"),
                                               QStringLiteral("dir/b.txt")};
    QTest::newRow("record-without-path-dropped")
        << listing({"Size = 5\nPacked Size = 2\n", file("a.txt")}) << QString()
        << QStringList{QStringLiteral("a.txt")};
    QTest::newRow("second-separator-changes-nothing")
        << listing({file("a.txt"), "----------\n" + file("b.txt")}) << QString()
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")};
    // 7zz closes a listing it warned about with a count after an empty line (data after the
    // end of a TAR, a ZIP's padding, a record it skipped): the members stand as listed.
    QTest::newRow("warning-count-after-members")
        << listing({file("a.txt"), file("b.txt")}) + "\nWarnings: 1\n"
        << QString() << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")};
    QTest::newRow("warning-count-inside-a-member")
        << listing({file("a.txt") + "Warnings: 1\n"}) << malformed << QStringList();
    QTest::newRow("member-after-warning-count")
        << listing({file("a.txt"), "Warnings: 1\n", file("b.txt")}) << malformed << QStringList();
    QTest::newRow("warning-count-without-number")
        << listing({file("a.txt"), "Warnings: some\n"}) << malformed << QStringList();
    QTest::newRow("error-count-is-no-warning")
        << listing({file("a.txt"), "Errors: 1\n"}) << malformed << QStringList();
    QTest::newRow("line-of-spaces-is-not-empty")
        << listing({file("a.txt") + "   \n" + file("b.txt")}) << malformed << QStringList();
    QTest::newRow("repeated-key") << listing({file("a.txt", "1", "Size = 2\n")}) << malformed
                                  << QStringList();
    QTest::newRow("repeated-mode-key")
        << listing({file("a.txt", "1", "Mode = -rw-r--r--\nMode = -rw-r--r--\n")}) << malformed
        << QStringList();

    // Paths.
    QTest::newRow("climbing") << listing({file("a/../b")}) << unsafe << QStringList();
    QTest::newRow("absolute") << listing({file("/etc/passwd")}) << unsafe << QStringList();
    QTest::newRow("backslash-rooted")
        << listing({file("\\\\server\\share\\x")}) << unsafe << QStringList();
    QTest::newRow("backslash-climbing")
        << listing({file("a\\..\\..\\x")}) << unsafe << QStringList();
    QTest::newRow("drive-letter") << listing({file("C:x")}) << unsafe << QStringList();
    QTest::newRow("dots-inside-names")
        << listing({file("..hidden"), file("a/..b")}) << QString()
        << QStringList{QStringLiteral("..hidden"), QStringLiteral("a/..b")};
    // A member named with a carriage return alone loses it to the CR LF step.
    QTest::newRow("path-of-only-cr")
        << listing({"Path = \r\nSize = 1\n"}) << unsafe << QStringList();
    QTest::newRow("empty-path") << listing({"Path = \nSize = 1\n"}) << unsafe << QStringList();
    QTest::newRow("control-character-in-path")
        << listing({file("a\tb")}) << unsafe << QStringList();
    QTest::newRow("delete-character-in-path")
        << listing({file("a\x7f")}) << unsafe << QStringList();
    QTest::newRow("c1-control-character-in-path") << listing({file("a\xc2\x85"
                                                                   "b")})
                                                  << unsafe << QStringList();
    QTest::newRow("c1-control-in-a-name-that-keeps-its-bytes") << listing({file("\xff\xc2\x9b"
                                                                                "b")})
                                                               << unsafe << QStringList();
    QTest::newRow("control-character-in-link-target")
        << listing({file("a", "1", "Symbolic Link = x\x01y\n")}) << unsafe << QStringList();

    // Collisions.
    QTest::newRow("case") << listing({file("Read.me"), file("read.ME")}) << collision
                          << QStringList();
    QTest::newRow("dot-piece") << listing({file("a/b"), file("a/./b")}) << collision
                               << QStringList();
    QTest::newRow("double-slash") << listing({file("docs/read.me"), file("Docs//Read.me")})
                                  << collision << QStringList();
    QTest::newRow("backslash-separator")
        << listing({file("docs/a"), file("docs\\a")}) << collision << QStringList();
    QTest::newRow("nfc-nfd") << listing({file("caf\xc3\xa9"), file("cafe\xcc\x81")}) << collision
                             << QStringList();
    QTest::newRow("kelvin-sign-lowers-to-ascii")
        << listing({file("\xe2\x84\xaa.txt"), file("k.txt")}) << collision << QStringList();
    QTest::newRow("non-ascii-case")
        << listing({file("\xc3\x84pfel"), file("\xc3\xa4PFEL")}) << collision << QStringList();
    // A name marked as Unicode that is not UTF-8 is compared as its bytes: the same bytes twice
    // collide, different ones that show alike do not.
    QTest::newRow("marked-tar-name-not-utf8-twice")
        << listing(
               {tarMember("d/a\xff", "0", "1", " path"), tarMember("d/a\xff", "0", "1", " path")},
               tarPreamble)
        << collision << QStringList();
    QTest::newRow("marked-zip-name-not-utf8-twice")
        << listing({zipMember("a\xfe.txt", "Unix", "UTF8"), zipMember("A\xfe.TXT", "Unix", "UTF8")},
                   "--\nPath = /tmp/a.zip\nType = zip\n\n")
        << collision << QStringList();
    QTest::newRow("marked-names-not-utf8-apart")
        << listing({tarMember("a\xff", "0", "1", " path"), tarMember("a\xfe", "0", "1", " path")},
                   tarPreamble)
        << QString() << QStringList{QStringLiteral("a\uFFFD"), QStringLiteral("a\uFFFD")};
    QTest::newRow("distinct-names")
        << listing({file("a"), file("a.txt"), file("b/a")}) << QString()
        << QStringList{QStringLiteral("a"), QStringLiteral("a.txt"), QStringLiteral("b/a")};

    // Links.
    QTest::newRow("symbolic-link-target")
        << listing({file("l", "5", "Symbolic Link = a.txt\nHard Link = \n")}) << linked
        << QStringList();
    QTest::newRow("hard-link-target")
        << listing({file("h", "0", "Symbolic Link = \nHard Link = a.txt\n")}) << linked
        << QStringList();
    QTest::newRow("mode-word-in-attributes")
        << listing({file("l", "1", "Attributes = A lrwxr-xr-x\n")}) << linked << QStringList();
    QTest::newRow("attributes-led-by-space")
        << listing({file("l", "1", "Attributes =  lrwxrwxrwx\n")}) << linked << QStringList();
    QTest::newRow("mode-key") << listing({file("l", "1", "Mode = lrwxrwxrwx\n")}) << linked
                              << QStringList();
    QTest::newRow("empty-link-values-are-no-link")
        << listing({file("a", "1", "Attributes = A\nSymbolic Link = \nHard Link = \n")})
        << QString() << QStringList{QStringLiteral("a")};

    // Sizes.
    QTest::newRow("size-with-letters") << listing({file("a", "12x")}) << badSize << QStringList();
    // A number that no archive could mean: the archive is damaged or made to deceive.
    QTest::newRow("negative-size") << listing({file("a", "-1")}) << damaged << QStringList();
    QTest::newRow("empty-size") << listing({file("a", "")}) << badSize << QStringList();
    QTest::newRow("missing-size") << listing({"Path = a\nFolder = -\n"}) << badSize
                                  << QStringList();
    QTest::newRow("size-beyond-64-bits")
        << listing({file("a", "18446744073709551615")}) << damaged << QStringList();
    QTest::newRow("sum-overflows")
        << listing({file("a", "9223372036854775807"), file("b", "1")}) << tooLarge << QStringList();
    QTest::newRow("sign-alone") << listing({file("a", "+")}) << badSize << QStringList();
    QTest::newRow("folder-with-empty-size") << listing({"Path = iso/dir\nFolder = +\nSize = \n"})
                                            << QString() << QStringList{QStringLiteral("iso/dir")};
    QTest::newRow("folder-without-size") << listing({"Path = dir\nAttributes = D\n"}) << QString()
                                         << QStringList{QStringLiteral("dir")};
    QTest::newRow("folder-with-bad-size")
        << listing({"Path = dir\nFolder = +\nSize = x\n"}) << badSize << QStringList();

    // Order of the rules: the first failing rule names the refusal.
    QTest::newRow("unsafe-before-collision")
        << listing({file("a"), file("./a/../a")}) << unsafe << QStringList();
    QTest::newRow("collision-before-link")
        << listing({file("a"), file("A", "1", "Symbolic Link = b\n")}) << collision
        << QStringList();
    QTest::newRow("link-before-size")
        << listing({file("l", "x", "Hard Link = a\n")}) << linked << QStringList();
    QTest::newRow("earlier-entry-first")
        << listing({file("a", "x"), file("../b")}) << badSize << QStringList();
}

void TestListingParser::rules() {
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QFETCH(QStringList, accepted);
    if (!error.isEmpty()) {
        QCOMPARE(refusal(text), error);
        return;
    }
    QCOMPARE(paths(ListingParser::parse(text)), accepted);
}

void TestListingParser::entriesCarryIdsSizesAndFolders() {
    const QByteArray text =
        listing({file("docs/readme.txt", "+42"), "Path = docs\nSize = 0\nAttributes = D\n",
                 "Path = empty\nFolder = +\nSize = 0\n"});
    const ParsedListing parsed = ListingParser::parse(text);
    const QList<ArchiveEntry> expected = {
        {QStringLiteral("docs/readme.txt"), QStringLiteral("docs/readme.txt"), 42, false},
        {QStringLiteral("docs"), QStringLiteral("docs"), 0, true},
        {QStringLiteral("empty"), QStringLiteral("empty"), 0, true}};
    QCOMPARE(parsed.entries, expected);
    QCOMPARE(parsed.totalBytes, 42);
}

void TestListingParser::sizeDeclarationsTellWhetherTheyBoundUnpacking_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("declaresAllSizes");

    QTest::newRow("zip") << listing({file("a"), file("b")}) << true;
    // 7zz shows no path for a bzip2 or xz stream: what it states does not bound the writing.
    QTest::newRow("bzip2-stream") << listing({"Size = \nPacked Size = \n"},
                                             "--\nPath = a.bz2\nType = bzip2\n\n")
                                  << false;
    QTest::newRow("xz-stream") << listing({"Size = 3584\nPacked Size = 180\n"},
                                          "--\nPath = a.xz\nType = xz\n\n")
                               << false;
    // A gzip stream names its member, but its size is a claim kept modulo 2^32.
    QTest::newRow("gzip-stream") << listing({file("a.tar", "3584")},
                                            "--\nPath = a.tar.gz\nType = gzip\n\n")
                                 << false;
    QTest::newRow("empty-zip") << listing({}) << true;
}

void TestListingParser::sizeDeclarationsTellWhetherTheyBoundUnpacking() {
    QFETCH(QByteArray, text);
    QFETCH(bool, declaresAllSizes);
    QCOMPARE(ListingParser::parse(text).declaresAllSizes, declaresAllSizes);
}

void TestListingParser::limitsAtTheBoundary_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    const QByteArray half = QByteArray::number(EngineLimits::unpackedByteLimit / 2);
    QTest::newRow("exactly-64-gib") << listing({file("a", half), file("b", half)}) << QString();
    QTest::newRow("one-byte-more")
        << listing({file("a", half), file("b", half), file("c", "1")}) << tooLarge;

    QByteArray atLimit = banner + "----------\n";
    for (int i = 0; i < EngineLimits::entryLimit; ++i)
        atLimit += "Path = " + QByteArray::number(i) + "\nSize = 0\n\n";
    QTest::newRow("exactly-100000-entries") << atLimit << QString();
    QTest::newRow("100001-entries") << atLimit + "Path = last\nSize = 0\n"
                                    << QStringLiteral("条目过多");
}

void TestListingParser::limitsAtTheBoundary() {
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QCOMPARE(refusal(text), error);
}

// What other writers and dialects put in a listing: records that are not members, names in
// legacy encodings or with Windows separators, streams of one unnamed file, later volumes.
void TestListingParser::dialects_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("traits");

    // Solaris writes an access list before each member, under the member's name; GNU tar's
    // volume label is a record of its own. Neither is a member nor collides with one.
    QTest::newRow("tar-access-lists")
        << listing({tarMember("a.txt", "A", "32"), tarMember("a.txt"), tarMember("d", "A", "32"),
                    tarMember("d", "5", "0")},
                   tarPreamble)
        << QString() << QStringList{QStringLiteral("1 a.txt"), QStringLiteral("0 d/")}
        << QStringLiteral("metadata=2 sparse=0 laterVolume=0 total=65");
    QTest::newRow("tar-volume-label")
        << listing({tarMember("label", "V", "0", " [00][00] ASCII"), tarMember("label/x")},
                   tarPreamble)
        << QString() << QStringList{QStringLiteral("1 label/x")}
        << QStringLiteral("metadata=1 sparse=0 laterVolume=0 total=1");
    QTest::newRow("tar-real-duplicate")
        << listing({tarMember("a.txt", "A", "32"), tarMember("a.txt"), tarMember("A.TXT")},
                   tarPreamble)
        << collision << QStringList() << QString();
    QTest::newRow("tar-access-list-of-unsafe-path")
        << listing({tarMember("../a", "A", "32")}, tarPreamble) << unsafe << QStringList()
        << QString();
    QTest::newRow("tar-pax-sparse-signs")
        << listing({tarMember("sp/GNUSparseFile.12/f", "0", "5", " POSIX PAX")}, tarPreamble)
        << QString() << QStringList{QStringLiteral("5 sp/GNUSparseFile.12/f")}
        << QStringLiteral("metadata=0 sparse=1 laterVolume=0 total=5");
    QTest::newRow("tar-unread-pax-record")
        << listing({tarMember("f", "0", "5", " POSIX PAX PAX_unsupported_line")}, tarPreamble)
        << QString() << QStringList{QStringLiteral("5 f")}
        << QStringLiteral("metadata=0 sparse=1 laterVolume=0 total=5");
    // Names from a Chinese Windows: GBK bytes, read as GBK; two names whose bytes no encoding
    // reads stay two names.
    QTest::newRow("tar-gbk-names")
        << listing({tarMember("\xd6\xd0\xce\xc4.txt"), tarMember("\xc4\xbf\xc2\xbc/a")},
                   tarPreamble)
        << QString() << QStringList{QStringLiteral("1 中文.txt"), QStringLiteral("1 目录/a")}
        << QStringLiteral("metadata=0 sparse=0 laterVolume=0 total=2");
    QTest::newRow("tar-undecodable-names-of-one-length")
        << listing({tarMember("\xff\xfe.txt"), tarMember("\xfe\xff.txt")}, tarPreamble) << QString()
        << QStringList{QStringLiteral("1 \uFFFD\uFFFD.txt"), QStringLiteral("1 \uFFFD\uFFFD.txt")}
        << QStringLiteral("metadata=0 sparse=0 laterVolume=0 total=2");
    QTest::newRow("tar-gbk-name-of-a-control-character")
        << listing({tarMember("\xa1\x09.txt")}, tarPreamble) << unsafe << QStringList()
        << QString();

    // Windows writers that separate with backslashes: made on FAT or NTFS, or no name of the
    // archive uses a slash. A backslash in a name made on Unix stays part of the name.
    QTest::newRow("zip-windows-separators")
        << listing({zipMember("arc\\", "FAT"), zipMember("arc\\sub\\x.txt", "NTFS"),
                    zipMember("arc/y.txt", "FAT")})
        << QString()
        << QStringList{QStringLiteral("1 arc"), QStringLiteral("1 arc/sub/x.txt"),
                       QStringLiteral("1 arc/y.txt")}
        << QStringLiteral("metadata=0 sparse=0 laterVolume=0 total=3");
    QTest::newRow("zip-backslashes-and-no-slash-anywhere")
        << listing({zipMember("arc\\test", "Unix")}) << QString()
        << QStringList{QStringLiteral("1 arc/test")}
        << QStringLiteral("metadata=0 sparse=0 laterVolume=0 total=1");
    QTest::newRow("zip-unix-backslash-is-a-character")
        << listing({zipMember("a\\b", "Unix"), zipMember("c/d", "Unix")}) << QString()
        << QStringList{QStringLiteral("1 a\\b"), QStringLiteral("1 c/d")}
        << QStringLiteral("metadata=0 sparse=0 laterVolume=0 total=2");
    QTest::newRow("zip-windows-name-climbing")
        << listing({zipMember("ok.txt", "FAT"), zipMember("..\\..\\x", "FAT")}) << unsafe
        << QStringList() << QString();
    QTest::newRow("zip-windows-name-meets-a-slash-name")
        << listing({zipMember("a\\b", "FAT"), zipMember("A/B", "FAT")}) << collision
        << QStringList() << QString();
    QTest::newRow("zip-windows-gbk-name")
        << listing({zipMember("\xc4\xbf\xc2\xbc\\\xd6\xd0\xce\xc4.txt", "FAT")}) << QString()
        << QStringList{QStringLiteral("1 目录/中文.txt")}
        << QStringLiteral("metadata=0 sparse=0 laterVolume=0 total=1");
    // A Unicode path field that an error elsewhere in the member's extra data marks: the name
    // 7zz shows is the field's UTF-8, not a legacy name to decode with the others.
    QTest::newRow("zip-unicode-field-beside-an-error")
        << listing({zipMember("\xe4\xb8\xad\xe6\x96\x87.txt", "FAT", "Extra_ERROR Zip64_ERROR up"),
                    zipMember("\xce\xc4\xbc\xfe.txt", "FAT")})
        << QString() << QStringList{QStringLiteral("1 中文.txt"), QStringLiteral("1 文件.txt")}
        << QStringLiteral("metadata=0 sparse=0 laterVolume=0 total=2");

    // A stream of one file that names none is that file, named as 7zz writes it.
    QTest::newRow("xz-stream-member")
        << listing({"Size = 3584\nPacked Size = 180\n"},
                   "--\nPath = /x/notes.txt.xz\nType = xz\n\n")
        << QString() << QStringList{QStringLiteral("3584 notes.txt")}
        << QStringLiteral("metadata=0 sparse=0 laterVolume=0 total=3584");
    QTest::newRow("bzip2-stream-of-unknown-size")
        << listing({"Size = \nPacked Size = \n"}, "--\nPath = /x/data\nType = bzip2\n\n")
        << QString() << QStringList{QStringLiteral("-1 data~")}
        << QStringLiteral("metadata=0 sparse=0 laterVolume=0 total=0");
    // The member is named after the archive: a name that is all dots would leave a member "."
    // or "..", and a control character would hide the name.
    const std::pair<const char*, const char*> unsafeStreams[] = {
        {"..gz", "gzip"}, {"...xz", "xz"}, {"/x/...bz2", "bzip2"}, {"/x/a\x01.bz2", "bzip2"}};
    for (const auto& [archive, type] : unsafeStreams) {
        QTest::addRow("stream-member-of-unsafe-name-%s",
                      QByteArray(archive).toPercentEncoding("/").constData())
            << listing({"Size = 3\nPacked Size = 40\n"}, "--\nPath = " + QByteArray(archive) +
                                                             "\nType = " + QByteArray(type) +
                                                             "\n\n")
            << QStringLiteral("压缩包包含不安全路径") << QStringList() << QString();
    }
    QTest::newRow("later-rar-volume")
        << listing({file("a")}, "--\nPath = /x/a.part2.rar\nType = Rar\nVolume Index = 1\n\n")
        << QString() << QStringList{QStringLiteral("1 a")}
        << QStringLiteral("metadata=0 sparse=0 laterVolume=1 total=1");
}

void TestListingParser::dialects() {
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QFETCH(QStringList, entries);
    QFETCH(QString, traits);
    if (!error.isEmpty()) {
        QCOMPARE(refusal(text), error);
        return;
    }
    const ParsedListing parsed = ListingParser::parse(text);
    QCOMPARE(summary(parsed.entries), entries);
    QCOMPARE(::traits(parsed), traits);
}

void TestListingParser::isSafe_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("safe");

    QTest::newRow("plain") << QStringLiteral("docs/a.txt") << true;
    QTest::newRow("dots-in-names") << QStringLiteral("a..b/..c/c..") << true;
    QTest::newRow("chinese") << QStringLiteral("文档/说明.txt") << true;
    QTest::newRow("climb-at-end") << QStringLiteral("a/..") << false;
    QTest::newRow("climb-between-backslashes") << QStringLiteral("a\\..\\b") << false;
    QTest::newRow("slash-rooted") << QStringLiteral("/a") << false;
    QTest::newRow("backslash-rooted") << QStringLiteral("\\a") << false;
    QTest::newRow("colon") << QStringLiteral("a:b") << false;
    QTest::newRow("newline") << QStringLiteral("a\nb") << false;
    // The controls beyond ASCII's, as they are in UTF-8 names.
    QTest::newRow("next-line") << QStringLiteral("a\u0085b") << false;
    QTest::newRow("c1-escape") << QStringLiteral("a/\u009B31m") << false;
    QTest::newRow("no-break-space-shares-the-lead-byte") << QStringLiteral("\u00A0\u00E9") << true;
}

void TestListingParser::isSafe() {
    QFETCH(QString, path);
    QFETCH(bool, safe);
    QCOMPARE(ListingParser::isSafe(path.toUtf8()), safe);
}

void TestListingParser::compressedTarNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("compressedTar");

    QTest::newRow("tgz-upper-case") << QStringLiteral("/x/backup.TGZ") << true;
    QTest::newRow("tar-gz") << QStringLiteral("/x/a.tar.gz") << true;
    QTest::newRow("tar-bz2") << QStringLiteral("/x/a.tar.bz2") << true;
    QTest::newRow("tbz2") << QStringLiteral("/x/a.tbz2") << true;
    QTest::newRow("tar-xz") << QStringLiteral("/x/a.Tar.Xz") << true;
    QTest::newRow("txz") << QStringLiteral("/x/a.txz") << true;
    QTest::newRow("plain-gz") << QStringLiteral("/x/backup.gz") << false;
    QTest::newRow("folder-named-like-one") << QStringLiteral("/x.tar.gz/a.zip") << false;
}

void TestListingParser::compressedTarNames() {
    QFETCH(QString, name);
    QFETCH(bool, compressedTar);
    QCOMPARE(ArchiveNames::isCompressedTar(name), compressedTar);
}

void TestListingParser::recordedListings_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("declaresAllSizes");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<qint64>("totalBytes");
    for (const RecordedListing& row : listingTable) {
        QTest::newRow(row.name) << QString::fromUtf8(row.name) << QByteArray(row.type)
                                << row.declaresAllSizes << row.entries << row.totalBytes;
    }
}

void TestListingParser::recordedListings() {
    QFETCH(QString, name);
    QFETCH(QByteArray, type);
    QFETCH(bool, declaresAllSizes);
    QFETCH(QStringList, entries);
    QFETCH(qint64, totalBytes);
    const QByteArray text = recording(name);
    QVERIFY2(!text.isEmpty(), qPrintable(name));
    const ParsedListing parsed = ListingParser::parse(text);
    QCOMPARE(parsed.type, type);
    QCOMPARE(parsed.declaresAllSizes, declaresAllSizes);
    QCOMPARE(summary(parsed.entries), entries);
    QCOMPARE(parsed.totalBytes, totalBytes);
}

// A recording without a row would be checked by nothing.
void TestListingParser::everyRecordingHasARow() {
    QStringList recorded;
    for (const QString& file :
         QDir(recordings()).entryList({QStringLiteral("*.out")}, QDir::Files, QDir::Name))
        recorded << file.chopped(4);
    recorded.sort();
    QStringList rows;
    for (const RecordedListing& row : listingTable)
        rows << QString::fromUtf8(row.name);
    rows.sort();
    QCOMPARE(recorded, rows);
}

QTEST_GUILESS_MAIN(TestListingParser)
#include "tst_listingparser.moc"
