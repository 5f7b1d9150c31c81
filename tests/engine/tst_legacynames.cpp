/*
 * Checks how archive member names stored in legacy code pages, without the ZIP UTF-8 mark, are
 * guessed, listed and unpacked. A Python script run once in initTestCase writes the fixture ZIPs.
 * The data-driven slots either hand raw name bytes straight to NameEncoding::decode, or set the
 * engine's name encoding and run whole archives through list and extract. Unpacked trees are
 * compared by their raw on-disk bytes, so names that keep undecodable bytes can still be matched.
 * cleanup resets the engine to Choice::Auto after every row and checks that no staging folder is
 * left, so each row starts from the automatic guess.
 */
#include "common/EngineTestSupport.h"
#include "common/TestSupport.h"
#include "common/UnpackFixture.h"
#include "engine/ArchiveEngine.h"
#include "engine/EngineError.h"
#include "engine/listing/ListingParser.h"
#include "engine/listing/NameEncoding.h"
#include "engine/unpack/LegacyNameRenamer.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

using namespace vondle;
using namespace vondle::test;

// Registers Choice with Qt's meta-type system so it can be a QTest data column, through
// addColumn<Choice> and QFETCH.
Q_DECLARE_METATYPE(vondle::NameEncoding::Choice)

namespace {

using Choice = NameEncoding::Choice;

// ZIPs as older Windows tools write them: names in a legacy code page, without the UTF-8 mark.
// Python's zipfile would mark any non-ASCII name, so the info below hands it the bytes as they
// are. Each member holds its intended name in UTF-8, so the published tree shows which stored
// name went where.
const QString archivesScript = QStringLiteral(R"(
import struct, zlib, zipfile
class Raw(zipfile.ZipInfo):
    def __init__(self, raw, utf8=False, extra=b'', deflate=False):
        super().__init__(raw.decode('latin-1'))
        self.raw, self.utf8, self.extra = raw, utf8, extra
        self.external_attr = 0o644 << 16
        if deflate:
            self.compress_type = zipfile.ZIP_DEFLATED
    def _encodeFilenameFlags(self):
        return self.raw, (self.flag_bits & ~0x800) | (0x800 if self.utf8 else 0)
def unicode_path(raw, name, crc=None):
    body = struct.pack('<BI', 1, zlib.crc32(raw) if crc is None else crc) + name.encode('utf-8')
    return struct.pack('<HH', 0x7075, len(body)) + body
def zipped(path, members):
    with zipfile.ZipFile(path, 'w') as z:
        for info, data in members:
            z.writestr(info, data)
def named(text, codec, **options):
    return (Raw(text.encode(codec), **options), text.encode('utf-8'))
def gbk(*names):
    return [named(n, 'gbk') for n in names]
zipped('gbk.zip', gbk('报告/说明.txt', '报告/数据.csv', '目录.txt'))
zipped('one.zip', gbk('说明.txt'))
zipped('big5.zip', [named(n, 'big5') for n in ('許功蓋/說明.txt', '功課.txt', '資料.csv')])
zipped('utf8-unmarked.zip', [named(n, 'utf-8') for n in ('中文/文件.txt', '说明.txt')])
# ソ and 表 end in a backslash byte.
zipped('shift-jis.zip', [named(n, 'cp932') for n in ('会議資料/議事録.txt', 'ソース/表示設定.ini',
                                                      'データ一覧.csv')])
zipped('short-shift-jis.zip', [named('表.txt', 'cp932')])
zipped('cp866.zip', [named(n, 'cp866') for n in ('Документы/Договор аренды.txt',
                                                 'Отчёт за 2023 год.txt', 'фото/отпуск на море.jpg')])
zipped('koi8-r.zip', [named(n, 'koi8_r') for n in ('Новая папка/презентация.pptx', 'резюме.doc')])
zipped('cp1251.zip', [named(n, 'cp1251') for n in ('Счёт-фактура.xls', 'Курсовая/введение.doc')])
zipped('mixed.zip', [named('中文说明.txt', 'utf-8', utf8=True)] + gbk('报告/说明.txt', '数据.csv'))
zipped('unicode-field.zip', [
    (Raw('说明.txt'.encode('gbk'), extra=unicode_path('说明.txt'.encode('gbk'), '說明.txt')),
     '說明.txt'.encode()),
    (Raw('数据.csv'.encode('gbk'), extra=unicode_path('数据.csv'.encode('gbk'), 'no.csv', 1)),
     '数据.csv'.encode())])
zipped('garbled-alike.zip', gbk('报告.txt', '报表.txt'))
# Enough folders of one depth for the renames to be shared out over threads.
zipped('many-folders.zip', gbk(*['目录%03d/说明.txt' % i for i in range(100)]))
zipped('utf8-bytes-and-gbk.zip', gbk('说明.txt') + [named('说明.txt', 'utf-8')])
zipped('decoded-collision.zip', gbk('说明.txt') + [named('说明.TXT', 'utf-8', utf8=True)])
zipped('decoded-climbing.zip', gbk('报告.txt', '../说明.txt'))
zipped('decoded-control.zip', gbk('说明.txt') + [(Raw(b'\x81\x30\x81\x30.txt'), b'c1')])
zipped('undecodable.zip', gbk('说明.txt') + [(Raw(b'\xff\xfe\x80.txt'), b'ff')])
# The central directory states 10 bytes for a member that inflates to 300,000.
zipped('lying-sizes.zip', [(Raw('报告/说明.txt'.encode('gbk'), deflate=True), b'\0' * 300000),
                           named('数据.csv', 'gbk')])
data = bytearray(open('lying-sizes.zip', 'rb').read())
struct.pack_into('<I', data, 22, 10)
struct.pack_into('<I', data, data.find(b'PK\x01\x02') + 24, 10)
open('lying-sizes.zip', 'wb').write(data)
)");

// These outcome texts are matched whole against what outcomeOf reports. unsafe is expected for
// rows whose decoded name climbs out of the tree or holds a control character, and collision for
// the archive whose decoded name clashes with a marked one.
const QString unsafe = QStringLiteral("invalidInput: 压缩包包含不安全路径");
const QString collision =
    QStringLiteral("invalidInput: 压缩包含有同名或大小写冲突的条目，解压可能覆盖内容");

// GB18030 extends GBK, so for these names the bytes are the same as those the fixture script
// writes with its gbk codec, and rows built here can name archive members exactly.
QByteArray gbk(const char* utf8) {
    return QStringEncoder("GB18030").encode(QString::fromUtf8(utf8));
}

// Big5 bytes for a UTF-8 literal, used to build decode rows where the guess must land on Big5.
QByteArray big5(const char* utf8) {
    return QStringEncoder("Big5").encode(QString::fromUtf8(utf8));
}

// Turns a data table's UTF-8 literals into QStrings, keeping their order.
QStringList texts(std::initializer_list<const char*> utf8) {
    QStringList list;
    for (const char* text : utf8)
        list << QString::fromUtf8(text);
    return list;
}

// The names' bytes in `codec`; empty when one of them has no such bytes.
QByteArrayList storedIn(const QByteArray& codec, const QStringList& names) {
    // Names are encoded one by one, in order, so the result lines up index by index with names.
    QByteArrayList stored;
    for (const QString& name : names) {
        // A fresh encoder for each name keeps an error raised by one name from carrying into the
        // next.
        QStringEncoder encoder(codec.constData());
        stored << encoder.encode(name);
        // A single name the codec cannot represent empties the whole list. Callers catch that by
        // comparing its size with the number of names they passed in.
        if (encoder.hasError())
            return {};
    }
    return stored;
}

// The views point into the QByteArrays held by names, so they stay valid only while names lives.
// decode runs within this call, so that holds.
NameEncoding::Decoded readNames(const QByteArrayList& names, NameEncoding::Choice choice) {
    QList<std::string_view> views;
    for (const QByteArray& name : names)
        views << std::string_view(name.constData(), static_cast<std::size_t>(name.size()));
    return NameEncoding::decode(views, choice);
}

// Everything below `root` by its stored bytes: "path/" for a folder, "path=contents" for a file.
QByteArrayList storedTree(const QString& root) {
    namespace fs = std::filesystem;
    // Walking with std::filesystem from the encoded root keeps every name as raw bytes, so names
    // that are not valid UTF-8 compare exactly as they lie on disk.
    const fs::path base(QFile::encodeName(root).toStdString());
    QByteArrayList items;
    // recursive_directory_iterator does not follow directory symlinks by default, so a linked
    // folder shows up but is never entered.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(base)) {
        const std::string relative = entry.path().lexically_relative(base).native();
        QByteArray item(relative.data(), static_cast<qsizetype>(relative.size()));
        // Only a real folder gets the trailing slash. A symlink falls through to the file branch.
        if (entry.is_directory() && !entry.is_symlink()) {
            items << item + '/';
            continue;
        }
        // The file is read by its full native path bytes, which works even for names no codec
        // decodes. For example, 目录.txt holding its own name gives "目录.txt=目录.txt".
        const std::string path = entry.path().native();
        items << item + '=' +
                     readFileNamed(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    }
    // Sorting makes the comparison independent of the order the directory walk yields.
    std::sort(items.begin(), items.end());
    return items;
}

// Returns a sorted copy, so expected trees built by hand match the order storedTree produces.
QByteArrayList sorted(QByteArrayList items) {
    std::sort(items.begin(), items.end());
    return items;
}

// An entry whose id equals its path shows as that path. One whose id differs shows as "id differs:
// " plus the id, which is the form asStored builds. The final sort makes the result independent of
// listing order.
QStringList listedPaths(const QList<ArchiveEntry>& entries) {
    QStringList paths;
    for (const ArchiveEntry& entry : entries)
        paths << (entry.id == entry.path ? entry.path : QStringLiteral("id differs: ") + entry.id);
    paths.sort();
    return paths;
}

// What a name that keeps bytes that are not UTF-8 looks like in a listing: its id keeps it apart
// from every other name, however alike they show as text.
QString asStored(const QByteArray& bytes) {
    // Percent-encodes every byte except unreserved ASCII and '/'. For example, the bytes 95 5C
    // followed by ".txt" become "id differs: %95%5C.txt".
    return QStringLiteral("id differs: ") + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

} // namespace

// Works against the real compressor through the fixture's engine. Each data slot fills a table
// whose columns the matching test fetches row by row.
class TestLegacyNames final : public QObject, private UnpackFixture {
    Q_OBJECT

private:
    // Full path of a fixture archive. The name must be one the script zips, or the engine is
    // handed a missing file.
    QString archive(const char* name) const {
        return m_archives + QLatin1Char('/') + QString::fromUtf8(name);
    }

    // Folder below the fixture root that holds the generated archives. It is set once, in
    // initTestCase, before any row runs.
    QString m_archives;

private Q_SLOTS:
    void initTestCase() {
        prepareProgram();
        // The archives sit under m_root, so cleanupTestCase's removal of the root takes them too.
        m_archives = m_root.filePath(QStringLiteral("archives"));
        QVERIFY(QDir().mkpath(m_archives));
        // The script opens each ZIP by a bare name and archive() looks in m_archives, so the
        // script is run there.
        QVERIFY(runPython(archivesScript, m_archives));
    }

    // The tests leave names that are not UTF-8 behind on purpose.
    void cleanupTestCase() { removeTree(m_root.path()); }

    // Listing and extraction rows set the encoding, and a leftover choice would skew the next
    // row's guess. The staging check proves that every extraction, refused or not, removed its
    // temporary folder.
    void cleanup() {
        m_engine->setNameEncoding(Choice::Auto);
        QCOMPARE(stagingFoldersBelow(m_root.path()), QStringList());
    }

    // The guess on its own, name by name: what wins, what loses, and what keeps its bytes.
    void guessingTheEncoding_data() {
        // names holds raw stored bytes, choice is what the user set, and encoding is what decode
        // reports using. A Utf8 result with null names is how both valid UTF-8 and kept bytes are
        // reported.
        QTest::addColumn<QByteArrayList>("names");
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<Choice>("encoding");
        QTest::addColumn<QStringList>("decoded"); // empty strings where a name keeps its bytes

        QTest::newRow("a-single-short-gbk-name")
            << QByteArrayList{gbk("说明.txt")} << Choice::Auto << Choice::Gb18030
            << QStringList{QStringLiteral("说明.txt")};
        QTest::newRow("gbk-names")
            << QByteArrayList{gbk("报告/说明.txt"), gbk("目录.txt")} << Choice::Auto
            << Choice::Gb18030
            << QStringList{QStringLiteral("报告/说明.txt"), QStringLiteral("目录.txt")};
        QTest::newRow("big5-names")
            << QByteArrayList{big5("報告/說明.txt"), big5("資料.csv")} << Choice::Auto
            << Choice::Big5
            << QStringList{QStringLiteral("報告/說明.txt"), QStringLiteral("資料.csv")};
        QTest::newRow("a-single-big5-name-with-backslash-bytes")
            << QByteArrayList{big5("許功蓋.txt")} << Choice::Auto << Choice::Big5
            << QStringList{QStringLiteral("許功蓋.txt")};
        // C3 F7 is a common character in both tables: the tie goes to Simplified Chinese.
        QTest::newRow("a-tie-goes-to-gb18030")
            << QByteArrayList{QByteArray("\xc3\xf7")} << Choice::Auto << Choice::Gb18030
            << QStringList{QStringLiteral("明")};
        // Valid UTF-8 reports Utf8 and leaves every entry null. Nothing needs decoding, because
        // the bytes already are the name.
        QTest::newRow("valid-utf-8-is-taken-as-it-is")
            << QByteArrayList{QByteArray("中文.txt"), QByteArray("plain")} << Choice::Auto
            << Choice::Utf8 << QStringList{QString(), QString()};
        // The guess covers all names together. One name that is invalid in every candidate makes
        // the whole archive keep its bytes, including the GBK name that would decode on its own.
        QTest::newRow("invalid-in-every-candidate-keeps-the-bytes")
            << QByteArrayList{gbk("说明.txt"), QByteArray("\xff\xfe\x80.txt")} << Choice::Auto
            << Choice::Utf8 << QStringList{QString(), QString()};
        // U+0080 in GB18030, invalid in Big5: no candidate reads as plain text.
        QTest::newRow("a-control-character-keeps-the-bytes")
            << QByteArrayList{gbk("说明.txt"), QByteArray("\x81\x30\x81\x30")} << Choice::Auto
            << Choice::Utf8 << QStringList{QString(), QString()};
        QTest::newRow("private-use-code-points-are-not-text")
            << QByteArrayList{QByteArray("\xfa\xa1.txt")} << Choice::Auto << Choice::Utf8
            << QStringList{QString()};
        // An explicit choice skips the guess and decodes even a result that reads badly; here GBK
        // bytes are read as Big5.
        QTest::newRow("chosen-big5-reads-a-gbk-name-as-big5")
            << QByteArrayList{gbk("说明.txt")} << Choice::Big5 << Choice::Big5
            << QStringList{QStringLiteral("佽隴.txt")};
        QTest::newRow("chosen-cp437") << QByteArrayList{gbk("说明.txt")} << Choice::Cp437
                                      << Choice::Cp437 << QStringList{QStringLiteral("╦╡├≈.txt")};
        // With an explicit choice each name succeeds or fails on its own. The one the codec cannot
        // read stays null and the rest still decode, whichever comes first, as the next row
        // checks.
        QTest::newRow("chosen-gb18030-keeps-what-it-cannot-decode")
            << QByteArrayList{gbk("说明.txt"), QByteArray("\xff.txt")} << Choice::Gb18030
            << Choice::Gb18030 << QStringList{QStringLiteral("说明.txt"), QString()};
        QTest::newRow("chosen-gb18030-decodes-the-names-after-one-it-cannot")
            << QByteArrayList{QByteArray("\xff.txt"), gbk("说明.txt")} << Choice::Gb18030
            << Choice::Gb18030 << QStringList{QString(), QStringLiteral("说明.txt")};
        // The last byte starts a character it does not finish.
        QTest::newRow("a-cut-last-character-is-an-error")
            << QByteArrayList{gbk("说明") + '\xd2'} << Choice::Gb18030 << Choice::Gb18030
            << QStringList{QString()};
        // Under Auto the same cut name makes the guess fail, so it falls back to Utf8 with the
        // bytes kept.
        QTest::newRow("a-cut-last-character-keeps-the-bytes")
            << QByteArrayList{gbk("说明") + '\xd2'} << Choice::Auto << Choice::Utf8
            << QStringList{QString()};
        QTest::newRow("chosen-shift-jis")
            << QByteArrayList{QByteArray("\x95\x5c.txt")} << Choice::ShiftJis << Choice::ShiftJis
            << QStringList{QStringLiteral("表.txt")};
        QTest::newRow("chosen-koi8-r") << QByteArrayList{gbk("说明.txt")} << Choice::Koi8R
                                       << Choice::Koi8R << QStringList{QStringLiteral("к╣цВ.txt")};
        QTest::newRow("chosen-cp866") << QByteArrayList{gbk("说明.txt")} << Choice::Cp866
                                      << Choice::Cp866 << QStringList{QStringLiteral("╦╡├ў.txt")};
        QTest::newRow("chosen-cp1251") << QByteArrayList{gbk("说明.txt")} << Choice::Cp1251
                                       << Choice::Cp1251 << QStringList{QStringLiteral("ЛµГч.txt")};
        // Choosing Utf8 decodes nothing, so even GBK bytes keep their raw form.
        QTest::newRow("chosen-utf-8-keeps-every-name")
            << QByteArrayList{gbk("说明.txt")} << Choice::Utf8 << Choice::Utf8
            << QStringList{QString()};
    }

    // Decodes each row's names directly, without an archive or the compressor.
    void guessingTheEncoding() {
        QFETCH(QByteArrayList, names);
        QFETCH(Choice, choice);
        QFETCH(Choice, encoding);
        QFETCH(QStringList, decoded);
        const NameEncoding::Decoded result = readNames(names, choice);
        QCOMPARE(result.encoding, encoding);
        // Sizes are compared first, so the loop below never reads past either list.
        QCOMPARE(result.names.size(), decoded.size());
        for (qsizetype i = 0; i < decoded.size(); ++i) {
            // QCOMPARE treats a null and an empty QString as equal. Checking null-ness separately
            // makes an empty expected entry demand a null result, the mark of a name that keeps
            // its bytes.
            QCOMPARE(result.names.at(i).isNull(), decoded.at(i).isEmpty());
            QCOMPARE(result.names.at(i), decoded.at(i));
        }
    }

    // Both canonical spellings and aliases such as utf8, cp932 and windows-1251 map to choices,
    // while gbk gives nullopt instead of GB18030.
    void optionNames() {
        QCOMPARE(NameEncoding::named(u"GB18030"), Choice::Gb18030);
        QCOMPARE(NameEncoding::named(u"utf8"), Choice::Utf8);
        QCOMPARE(NameEncoding::named(u"Shift_JIS"), Choice::ShiftJis);
        QCOMPARE(NameEncoding::named(u"cp932"), Choice::ShiftJis);
        QCOMPARE(NameEncoding::named(u"KOI8-R"), Choice::Koi8R);
        QCOMPARE(NameEncoding::named(u"cp866"), Choice::Cp866);
        QCOMPARE(NameEncoding::named(u"windows-1251"), Choice::Cp1251);
        QCOMPARE(NameEncoding::named(u"gbk"), std::nullopt);
        // The names offered to a user: each is known, and each names a choice of its own.
        QList<Choice> offered;
        // Every offered name must resolve, and no two may share a choice, so the offered list has
        // no duplicates.
        for (const QString& name : NameEncoding::choiceNames()) {
            const std::optional<Choice> choice = NameEncoding::named(name);
            QVERIFY2(choice, qPrintable(name));
            QVERIFY2(!offered.contains(*choice), qPrintable(name));
            offered << *choice;
        }
        // Exactly nine distinct choices are offered. Offering one more name changes this count.
        QCOMPARE(offered.size(), 9);
    }

    // Names as older tools in China, Taiwan, Japan and Russia stored them, one archive per row:
    // each reads right.
    void realNamesReadRight_data() {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<Choice>("encoding");
        // Adds one row per inner list, and each inner list is one archive, so the guess is judged
        // over all of its names together. The row label joins codec and names, for example
        // "GB18030: 资料.doc".
        const auto add = [](const char* codec, Choice encoding,
                            std::initializer_list<std::initializer_list<const char*>> archives) {
            for (const std::initializer_list<const char*>& archive : archives) {
                const QStringList names = texts(archive);
                QTest::addRow("%s: %s", codec,
                              names.join(QStringLiteral(", ")).toUtf8().constData())
                    << QByteArray(codec) << names << encoding;
            }
        };
        add("GB18030", Choice::Gb18030,
            {{"2023年度工作总结.docx"},
             {"新建文件夹/会议纪要.doc"},
             {"照片/春节聚会/合影001.jpg"},
             {"财务报表_第三季度.xlsx"},
             {"项目计划书(最终版).pdf"},
             {"课件/第一章 绪论.ppt", "课件/第二章 方法.ppt", "作业要求.txt"},
             // Also plausible Russian in KOI8-R ("вйао.doc"): a Chinese reading stands.
             {"资料.doc"},
             {"论文.doc"}});
        add("Big5", Choice::Big5,
            {{"會議記錄.doc"},
             {"相片/畢業典禮.jpg"},
             {"產品目錄2022.pdf"},
             {"新增資料夾/報價單.xlsx", "新增資料夾/通訊錄.xls"},
             {"說明.txt"}});
        // ソ and 表 end in a backslash byte.
        add("Shift_JIS", Choice::ShiftJis,
            {{"会議資料.pptx"},
             {"議事録/2023年4月.docx"},
             {"写真/お花見.jpg"},
             {"データ一覧.xlsx"},
             {"ソフトウェア/インストール手順.txt"},
             {"見積書_株式会社サンプル.pdf"},
             {"新しいフォルダー/メモ.txt", "表示設定.ini"},
             {"請求書.pdf"},
             {"東京"}});
        // One set of Russian names runs through all three Cyrillic code pages, since the same
        // guess must tell each of them apart from the others.
        const std::initializer_list<std::initializer_list<const char*>> russian = {
            {"Отчёт за 2023 год.docx"},
            {"Документы/Договор аренды.pdf"},
            {"фотографии/отпуск на море.jpg"},
            {"Список литературы.txt"},
            {"Курсовая работа.doc"},
            {"музыка/песня.mp3", "музыка/обложка.jpg"},
            {"Новая папка/презентация.pptx", "резюме.doc"},
            {"Счёт-фактура.xls"},
            {"Акт.pdf"},
            {"Мир"}};
        add("KOI8-R", Choice::Koi8R, russian);
        add("IBM866", Choice::Cp866, russian);
        add("windows-1251", Choice::Cp1251, russian);
        // Names in capitals, as DOS wrote them.
        add("IBM866", Choice::Cp866, {{"ПРИКАЗ 15.DOC"}, {"ДОГОВОР.DOC", "СПИСОК.TXT"}});
    }

    void realNamesReadRight() {
        QFETCH(QByteArray, codec);
        QFETCH(QStringList, names);
        QFETCH(Choice, encoding);
        const QByteArrayList stored = storedIn(codec, names);
        // storedIn empties the list when a name cannot be encoded. This size check catches that
        // before decode is judged.
        QCOMPARE(stored.size(), names.size());
        // Auto must both pick the right codec and decode every name back to the original text.
        const NameEncoding::Decoded result = readNames(stored, Choice::Auto);
        QCOMPARE(result.encoding, encoding);
        QCOMPARE(result.names, names);
    }

    // Names too short to tell the language by, each alone in its archive: each reads right or
    // keeps its bytes, never as another language.
    void shortNamesReadRightOrKeepTheirBytes_data() {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QString>("name");
        // Each row holds one name alone, so no other name in its archive can help the guess.
        const auto add = [](const char* codec, const char* name) {
            QTest::addRow("%s: %s", codec, name) << QByteArray(codec) << QString::fromUtf8(name);
        };
        // One kanji: a rare character in GBK, a common one in Shift_JIS.
        add("Shift_JIS", "表.txt");
        add("Shift_JIS", "値.txt");
        add("Shift_JIS", "ソ.txt");
        // A traditional character in GBK: one kanji in Shift_JIS.
        add("GB18030", "數.docx");
        // Reads as Russian in KOI8-R capitals too.
        add("windows-1251", "резюме.doc");
        add("KOI8-R", "я.txt");
        add("IBM866", "с.mp3");
        // One kanji in Shift_JIS.
        add("IBM866", "Ом.xls");
        // Each Cyrillic code page stores Дом.txt as different bytes, and every one of them must
        // read right or keep its bytes.
        for (const char* codec : {"KOI8-R", "IBM866", "windows-1251"})
            add(codec, "Дом.txt");
    }

    void shortNamesReadRightOrKeepTheirBytes() {
        QFETCH(QByteArray, codec);
        QFETCH(QString, name);
        const QByteArrayList stored = storedIn(codec, {name});
        QCOMPARE(stored.size(), 1);
        // There is only one name per row, so first() is that name.
        const QString read = readNames(stored, Choice::Auto).names.first();
        // A null result, meaning the bytes are kept, passes as well as the right text. Any other
        // reading fails and prints what was read.
        QVERIFY2(read.isNull() || read == name, qPrintable(read));
    }

    // What the listing (and so the preview and `list`) shows, through the real compressor.
    void listingShowsDecodedNames_data() {
        // Each row lists one fixture archive through the engine with the row's encoding set, and
        // compares the sorted paths.
        QTest::addColumn<QString>("archive");
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<QStringList>("paths");

        QTest::newRow("gbk") << archive("gbk.zip") << Choice::Auto
                             << QStringList{QStringLiteral("报告/数据.csv"),
                                            QStringLiteral("报告/说明.txt"),
                                            QStringLiteral("目录.txt")};
        QTest::newRow("one-short-gbk-name")
            << archive("one.zip") << Choice::Auto << QStringList{QStringLiteral("说明.txt")};
        QTest::newRow("big5") << archive("big5.zip") << Choice::Auto
                              << QStringList{QStringLiteral("功課.txt"),
                                             QStringLiteral("許功蓋/說明.txt"),
                                             QStringLiteral("資料.csv")};
        QTest::newRow("utf-8-without-the-mark")
            << archive("utf8-unmarked.zip") << Choice::Auto
            << QStringList{QStringLiteral("中文/文件.txt"), QStringLiteral("说明.txt")};
        QTest::newRow("shift-jis")
            << archive("shift-jis.zip") << Choice::Auto
            << QStringList{QStringLiteral("ソース/表示設定.ini"), QStringLiteral("データ一覧.csv"),
                           QStringLiteral("会議資料/議事録.txt")};
        // Under Auto a lone kanji keeps its bytes, so the listing shows the percent-encoded id
        // form. The next row's explicit ShiftJis choice reads it instead.
        QTest::newRow("one-kanji-keeps-the-bytes")
            << archive("short-shift-jis.zip") << Choice::Auto
            << QStringList{asStored(QByteArray("\x95\x5c.txt"))};
        QTest::newRow("chosen-shift-jis-reads-one-kanji")
            << archive("short-shift-jis.zip") << Choice::ShiftJis
            << QStringList{QStringLiteral("表.txt")};
        QTest::newRow("cp866") << archive("cp866.zip") << Choice::Auto
                               << QStringList{QStringLiteral("Документы/Договор аренды.txt"),
                                              QStringLiteral("Отчёт за 2023 год.txt"),
                                              QStringLiteral("фото/отпуск на море.jpg")};
        QTest::newRow("koi8-r") << archive("koi8-r.zip") << Choice::Auto
                                << QStringList{QStringLiteral("Новая папка/презентация.pptx"),
                                               QStringLiteral("резюме.doc")};
        QTest::newRow("cp1251") << archive("cp1251.zip") << Choice::Auto
                                << QStringList{QStringLiteral("Курсовая/введение.doc"),
                                               QStringLiteral("Счёт-фактура.xls")};
        // The marked UTF-8 name is never read as GB18030, though its bytes would decode.
        QTest::newRow("one-marked-member-among-gbk")
            << archive("mixed.zip") << Choice::Auto
            << QStringList{QStringLiteral("中文说明.txt"), QStringLiteral("报告/说明.txt"),
                           QStringLiteral("数据.csv")};
        // A matching Unicode Path field names its member; one whose checksum does not match the
        // stored name is ignored and the name is decoded.
        QTest::newRow("unicode-path-field")
            << archive("unicode-field.zip") << Choice::Auto
            << QStringList{QStringLiteral("数据.csv"), QStringLiteral("說明.txt")};
        // The user's choice wins even where Auto picks GB18030, as the one-short-gbk-name row
        // shows for the same archive.
        QTest::newRow("chosen-big5-overrides-the-guess")
            << archive("one.zip") << Choice::Big5 << QStringList{QStringLiteral("佽隴.txt")};
        QTest::newRow("chosen-utf-8-shows-the-bytes")
            << archive("one.zip") << Choice::Utf8 << QStringList{asStored(gbk("说明.txt"))};
        // One undecodable member makes every member keep its bytes, the GBK one too.
        QTest::newRow("undecodable-keeps-the-bytes")
            << archive("undecodable.zip") << Choice::Auto
            << QStringList{asStored(QByteArray("\xff\xfe\x80.txt")), asStored(gbk("说明.txt"))};
    }

    // The expected paths are sorted here to match listedPaths, which sorts the listing the same
    // way.
    void listingShowsDecodedNames() {
        QFETCH(QString, archive);
        QFETCH(Choice, choice);
        QFETCH(QStringList, paths);
        m_engine->setNameEncoding(choice);
        paths.sort();
        QCOMPARE(listedPaths(m_engine->list(archive, {})), paths);
    }

    // The published tree carries the decoded names, folders the archive only implies included.
    void extractionPublishesDecodedNames_data() {
        // tree holds storedTree's form of the unpacked destination: "name/" for each folder and
        // "name=contents" for each file, where the contents are the member's intended name.
        QTest::addColumn<QString>("archive");
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<QByteArrayList>("tree");

        QTest::newRow("gbk") << archive("gbk.zip") << Choice::Auto
                             << QByteArrayList{"报告/", "报告/说明.txt=报告/说明.txt",
                                               "报告/数据.csv=报告/数据.csv", "目录.txt=目录.txt"};
        QTest::newRow("big5-with-backslash-bytes")
            << archive("big5.zip") << Choice::Auto
            << QByteArrayList{"許功蓋/", "許功蓋/說明.txt=許功蓋/說明.txt", "功課.txt=功課.txt",
                              "資料.csv=資料.csv"};
        QTest::newRow("shift-jis-with-backslash-bytes")
            << archive("shift-jis.zip") << Choice::Auto
            << QByteArrayList{"会議資料/", "会議資料/議事録.txt=会議資料/議事録.txt", "ソース/",
                              "ソース/表示設定.ini=ソース/表示設定.ini",
                              "データ一覧.csv=データ一覧.csv"};
        QTest::newRow("cp866") << archive("cp866.zip") << Choice::Auto
                               << QByteArrayList{"Документы/",
                                                 "Документы/Договор аренды.txt=Документы/"
                                                 "Договор аренды.txt",
                                                 "Отчёт за 2023 год.txt=Отчёт за 2023 год.txt",
                                                 "фото/",
                                                 "фото/отпуск на море.jpg=фото/отпуск на море.jpg"};
        QTest::newRow("koi8-r") << archive("koi8-r.zip") << Choice::Auto
                                << QByteArrayList{"Новая папка/",
                                                  "Новая папка/презентация.pptx=Новая папка/"
                                                  "презентация.pptx",
                                                  "резюме.doc=резюме.doc"};
        QTest::newRow("mixed") << archive("mixed.zip") << Choice::Auto
                               << QByteArrayList{"中文说明.txt=中文说明.txt", "报告/",
                                                 "报告/说明.txt=报告/说明.txt",
                                                 "数据.csv=数据.csv"};
        QTest::newRow("unicode-path-field")
            << archive("unicode-field.zip") << Choice::Auto
            << QByteArrayList{"說明.txt=說明.txt", "数据.csv=数据.csv"};
        // Both names show as "����.txt" when read as UTF-8; decoded they differ.
        QTest::newRow("names-that-garble-alike")
            << archive("garbled-alike.zip") << Choice::Auto
            << QByteArrayList{"报告.txt=报告.txt", "报表.txt=报表.txt"};
        // The GBK member's decoded name is the other member's stored name: one must wait.
        QTest::newRow("a-decoded-name-taken-by-a-stored-one")
            << archive("utf8-bytes-and-gbk.zip") << Choice::Auto
            << QByteArrayList{"说明.txt=说明.txt", "璇存槑.txt=说明.txt"};
        // Rebuilds the 100-folder tree the script writes. Folder i gets a zero-padded three-digit
        // number, so i=7 gives 目录007, and each folder holds 说明.txt containing its own path.
        QByteArrayList manyFolders;
        for (int i = 0; i < 100; ++i) {
            const QByteArray folder = "目录" + QByteArray::number(i).rightJustified(3, '0');
            manyFolders << folder + '/' << folder + "/说明.txt=" + folder + "/说明.txt";
        }
        // Enough folders of one depth that the renames are shared out over threads, so every
        // folder must still come out decoded.
        QTest::newRow("many-folders") << archive("many-folders.zip") << Choice::Auto << manyFolders;
        // The file is named by the Big5 reading, while its contents, the intended name, show it
        // came from 说明.txt.
        QTest::newRow("chosen-big5")
            << archive("one.zip") << Choice::Big5 << QByteArrayList{"佽隴.txt=说明.txt"};
        // These rows mix raw bytes into expected entries, so they are sorted to storedTree's byte
        // order. Kept names lie on disk exactly as stored.
        QTest::newRow("undecodable-keeps-the-bytes")
            << archive("undecodable.zip") << Choice::Auto
            << sorted({"\xff\xfe\x80.txt=ff", gbk("说明.txt") + "=说明.txt"});
        QTest::newRow("a-control-character-keeps-the-bytes")
            << archive("decoded-control.zip") << Choice::Auto
            << sorted({"\x81\x30\x81\x30.txt=c1", gbk("说明.txt") + "=说明.txt"});
    }

    // Each row unpacks into its own fresh folder. outcomeOf turns the call into "ok" or an error
    // text, and the tree is compared only after success.
    void extractionPublishesDecodedNames() {
        QFETCH(QString, archive);
        QFETCH(Choice, choice);
        QFETCH(QByteArrayList, tree);
        m_engine->setNameEncoding(choice);
        tree = sorted(tree);
        // The destination is a child of a fresh folder and does not exist yet, so the published
        // tree is the only content there.
        const QString destination = freshFolder() + QStringLiteral("/out");
        QCOMPARE(outcomeOf([&] { m_engine->extract(archive, destination, {}, {}); }),
                 QStringLiteral("ok"));
        QCOMPARE(storedTree(destination), tree);
    }

    // Refused with the usual sentences by the listing, so nothing is unpacked or left behind.
    void decodedNamesGoThroughTheRules_data() {
        // Each row names an archive whose extraction must be refused, with the exact outcome text
        // expected.
        QTest::addColumn<QString>("archive");
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<QString>("outcome");

        QTest::newRow("decoded-collision-with-a-marked-name")
            << archive("decoded-collision.zip") << Choice::Auto << collision;
        QTest::newRow("decoded-name-climbs")
            << archive("decoded-climbing.zip") << Choice::Auto << unsafe;
        QTest::newRow("chosen-gb18030-decodes-a-control-character")
            << archive("decoded-control.zip") << Choice::Gb18030 << unsafe;
        // Sizes in the central directory that disagree with the data must end as a failed command,
        // not as an unpacked tree.
        QTest::newRow("central-directory-lies-about-sizes")
            << archive("lying-sizes.zip") << Choice::Auto
            << QStringLiteral("commandFailed: 压缩包已损坏，或不是支持的格式。");
    }

    // Runs each refused extraction and checks that nothing is left behind.
    void decodedNamesGoThroughTheRules() {
        QFETCH(QString, archive);
        QFETCH(Choice, choice);
        QFETCH(QString, outcome);
        m_engine->setNameEncoding(choice);
        const QString folder = freshFolder();
        QCOMPARE(
            outcomeOf([&] { m_engine->extract(archive, folder + QStringLiteral("/out"), {}, {}); }),
            outcome);
        // The parent folder must stay empty: a refused extraction leaves neither the destination
        // nor any other folder.
        QCOMPARE(folderNames(folder), QStringList());
        // Refusals by the name rules must also come from a plain listing; the corrupt-archive row
        // is exempt from this check.
        if (outcome.startsWith(QStringLiteral("invalidInput")))
            QCOMPARE(outcomeOf([&] { m_engine->list(archive, {}); }), outcome);
    }

    // The renames never leave the unpacked tree: a stored folder name that is a link (which the
    // on-disk check would refuse only later) is not entered.
    void renamesNeverFollowLinks() {
        // The tree to rename in and an unrelated outside folder are separate fresh folders, so
        // anything done through the link lands outside the tree.
        const QString root = freshFolder() + QStringLiteral("/tree");
        const QString outside = freshFolder();
        QVERIFY(QDir().mkpath(root));
        // Folder and file names as GBK bytes, the form stored names take on disk before they are
        // renamed.
        const QByteArray folder = gbk("报告");
        const QByteArray file = gbk("说明.txt");
        // A file with the stored name waits in the outside folder, where a renamer following the
        // link would find and rename it.
        writeFileNamed(QFile::encodeName(outside) + '/' + file, "x");
        // Inside the tree, the stored folder name is a symlink to the outside folder.
        QCOMPARE(::symlink(QFile::encodeName(outside).constData(),
                           QByteArray(QFile::encodeName(root) + '/' + folder).constData()),
                 0);
        // A hand-built listing with one entry whose decoded path differs from its stored bytes, so
        // the renamer has exactly one rename to make, and it leads through the linked folder.
        ParsedListing listing;
        listing.entries = {
            {QStringLiteral("报告/说明.txt"), QStringLiteral("报告/说明.txt"), 1, false}};
        listing.storedNameBytes = folder + '/' + file;
        listing.storedNames = {{0, 0, listing.storedNameBytes.size(), {}}};
        // The renamer is called directly, without an extraction, and must report a failure rather
        // than enter the link.
        QCOMPARE(outcomeOf([&] { LegacyNameRenamer::apply(root, listing, CancellationPoll()); }),
                 QStringLiteral("failed: 无法验证解压内容"));
        // The outside file must still carry its stored name and contents, which shows that nothing
        // was renamed through the link.
        QCOMPARE(storedTree(outside), QByteArrayList{file + "=x"});
    }
};

// Runs without a GUI application object. The moc include supplies the Q_OBJECT code for the class
// defined in this .cpp.
QTEST_GUILESS_MAIN(TestLegacyNames)
#include "tst_legacynames.moc"
