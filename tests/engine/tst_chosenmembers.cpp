#include "common/EngineTestSupport.h"
#include "common/TestSupport.h"
#include "common/UnpackFixture.h"
#include "engine/ArchiveEngine.h"
#include "engine/EngineError.h"
#include "engine/unpack/ChosenMembers.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace vondle;
using namespace vondle::test;

namespace {

// One tree, packed by 7zz (with folder entries) and by Python's zipfile (without them), with
// names that look like switches, list files, wildcards and quoted names.
const QString treeScript = QStringLiteral(R"(
names = {'a.txt': b'alpha', 'b.txt': b'beta', '-dash': b'dash', '@at': b'at', 'st*r': b'star',
         'stXr': b'not the star', ' sp ': b'spaces', '"q"': b'quoted', 'dir/x': b'x',
         'dir/sub/y': b'y', 'dirx': b'next to dir', 'other/z': b'z'}
)");

QString sevenZipOfTree() {
    return treeScript + QStringLiteral(R"(
for name, data in names.items():
    os.makedirs(os.path.dirname('s/' + name) or 's', exist_ok=True)
    open('s/' + name, 'wb').write(data)
subprocess.run(['$7ZZ', 'a', '-spd', '../a.7z', '.'], cwd='s', check=True, stdout=subprocess.DEVNULL)
shutil.rmtree('s'))");
}

// As sevenZipOfTree, its names encrypted too.
QString lockedSevenZipOfTree() {
    QString script = sevenZipOfTree();
    return script.replace(QStringLiteral("'-spd',"),
                          QStringLiteral("'-spd', '-ps3cret pw', '-mhe=on',"));
}

QString tarOfTree() {
    return treeScript +
           QStringLiteral(
               "tarred('a.tar', [member(name, data=data) for name, data in names.items()])");
}

QString zipOfTree() {
    return treeScript + QStringLiteral("zipped('a.zip', names.items())");
}

qint64 bytesOf(const QStringList& tree) {
    qint64 bytes = 0;
    for (const QString& item : tree) {
        if (!item.endsWith(QLatin1Char('/')))
            bytes += item.mid(item.indexOf(QLatin1Char('=')) + 1).toUtf8().size();
    }
    return bytes;
}

} // namespace

// Unpacking only some members of an archive: exactly those arrive, named as the listing names
// them, and every rule of a whole unpacking still holds.
class TestChosenMembers final : public QObject, private UnpackFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { prepareProgram(); }
    void cleanup() { verifyTest(); }

    void unpacksExactlyTheChosen_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("password");

        const QStringList twoFilesAndFolder = {QStringLiteral("a.txt"), QStringLiteral("-dash"),
                                               QStringLiteral("dir")};
        const QStringList twoFilesAndFolderTree = {
            QStringLiteral("a.txt=alpha"), QStringLiteral("-dash=dash"),
            QStringLiteral("dir/"),        QStringLiteral("dir/x=x"),
            QStringLiteral("dir/sub/"),    QStringLiteral("dir/sub/y=y")};
        archiveRow("7z-two-files-and-a-folder", sevenZipOfTree(), QStringLiteral("a.7z"))
            << twoFilesAndFolder << twoFilesAndFolderTree << QString();
        // zipfile writes no folder entries: "dir" is only the folder its members lie in.
        archiveRow("zip-two-files-and-a-folder", zipOfTree(), QStringLiteral("a.zip"))
            << twoFilesAndFolder << twoFilesAndFolderTree << QString();
        archiveRow("7z-names-like-switches-and-list-files", sevenZipOfTree(),
                   QStringLiteral("a.7z"))
            << QStringList{QStringLiteral("@at"), QStringLiteral("-dash")}
            << QStringList{QStringLiteral("@at=at"), QStringLiteral("-dash=dash")} << QString();
        archiveRow("zip-wildcard-is-literal", zipOfTree(), QStringLiteral("a.zip"))
            << QStringList{QStringLiteral("st*r")} << QStringList{QStringLiteral("st*r=star")}
            << QString();
        archiveRow("7z-spaces-and-quotes-kept", sevenZipOfTree(), QStringLiteral("a.7z"))
            << QStringList{QStringLiteral(" sp "), QStringLiteral("\"q\"")}
            << QStringList{QStringLiteral(" sp =spaces"), QStringLiteral("\"q\"=quoted")}
            << QString();
        archiveRow("zip-nested-folder", zipOfTree(), QStringLiteral("a.zip"))
            << QStringList{QStringLiteral("dir/sub")}
            << QStringList{QStringLiteral("dir/"), QStringLiteral("dir/sub/"),
                           QStringLiteral("dir/sub/y=y")}
            << QString();
        archiveRow("7z-file-in-a-folder", sevenZipOfTree(), QStringLiteral("a.7z"))
            << QStringList{QStringLiteral("other/z")}
            << QStringList{QStringLiteral("other/"), QStringLiteral("other/z=z")} << QString();
        archiveRow("tar-two-files-and-a-folder", tarOfTree(), QStringLiteral("a.tar"))
            << twoFilesAndFolder << twoFilesAndFolderTree << QString();
        // The listing needs the password before any name can be checked.
        archiveRow("7z-names-encrypted", lockedSevenZipOfTree(), QStringLiteral("a.7z"))
            << QStringList{QStringLiteral("dir/sub"), QStringLiteral("b.txt")}
            << QStringList{QStringLiteral("dir/"), QStringLiteral("dir/sub/"),
                           QStringLiteral("dir/sub/y=y"), QStringLiteral("b.txt=beta")}
            << QStringLiteral("s3cret pw");
        makePendingArchives();
    }

    void unpacksExactlyTheChosen() {
        QFETCH(QString, archive);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, expected);
        QFETCH(QString, password);
        QVERIFY(QFileInfo::exists(archive));
        const QString destination = QFileInfo(archive).absolutePath() + QStringLiteral("/out");
        ProgressLog log;
        QCOMPARE(outcomeOf([&] {
                     QCOMPARE(m_engine->extract(archive, destination, password, log.callback(), {},
                                                NameCollision::Refuse, chosen),
                              destination);
                 }),
                 QStringLiteral("ok"));
        QCOMPARE(treeFingerprint(destination), expectedTree(expected));
        // The space demanded and the progress are the chosen members' total, not the archive's.
        QVERIFY(!log.snapshots().isEmpty());
        QCOMPARE(log.snapshots().last().totalBytes, std::optional(bytesOf(expected)));
        QCOMPARE(stagingFoldersIn(QFileInfo(archive).absolutePath()), QStringList());
    }

    // Nothing is unpacked, staged or published when a chosen name is wrong or the archive as a
    // whole is refused, whatever was chosen.
    void refusedChoicesLeaveNothing_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("outcome");

        archiveRow("name-not-in-archive", zipOfTree(), QStringLiteral("a.zip"))
            << QStringList{QStringLiteral("a.txt"), QStringLiteral("nothere.txt")}
            << QStringLiteral("invalidInput: 压缩包里没有“nothere.txt”");
        archiveRow("start-of-a-name-is-not-a-folder", sevenZipOfTree(), QStringLiteral("a.7z"))
            << QStringList{QStringLiteral("di")}
            << QStringLiteral("invalidInput: 压缩包里没有“di”");
        archiveRow("wildcard-matches-nothing", sevenZipOfTree(), QStringLiteral("a.7z"))
            << QStringList{QStringLiteral("*.txt")}
            << QStringLiteral("invalidInput: 压缩包里没有“*.txt”");
        archiveRow("name-with-line-break", zipOfTree(), QStringLiteral("a.zip"))
            << QStringList{QStringLiteral("a.txt\nb.txt")}
            << QStringLiteral("invalidInput: 名字里带换行的内容无法单独解压：a.txt b.txt");
        archiveRow("unsafe-path-elsewhere",
                   QStringLiteral("zipped('a.zip', [('ok.txt', 'x'), ('../evil.txt', 'x')])"),
                   QStringLiteral("a.zip"))
            << QStringList{QStringLiteral("ok.txt")}
            << QStringLiteral("invalidInput: 压缩包包含不安全路径");
        archiveRow(
            "link-elsewhere",
            QStringLiteral("zipped('a.zip', [('ok.txt', 'x'), (zip_symlink('l'), 'ok.txt')])"),
            QStringLiteral("a.zip"))
            << QStringList{QStringLiteral("ok.txt")}
            << QStringLiteral("invalidInput: 压缩包包含链接");
        archiveRow("collision-elsewhere",
                   QStringLiteral("zipped('a.zip', [('ok.txt', 'x'), ('Read.me', 'x'), "
                                  "('read.ME', 'y')])"),
                   QStringLiteral("a.zip"))
            << QStringList{QStringLiteral("ok.txt")}
            << QStringLiteral("invalidInput: 压缩包含有同名或大小写冲突的条目，解压可能覆盖内容");
        // A ZIP name stored in GBK: the compressor knows the member by other bytes than its path.
        archiveRow("legacy-name-elsewhere", QStringLiteral(R"(
class Gbk(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        return '说明.txt'.encode('gbk'), self.flag_bits & ~0x800
with zipfile.ZipFile('a.zip', 'w') as z:
    z.writestr('ok.txt', 'x')
    z.writestr(Gbk('legacy'), 'y'))"),
                   QStringLiteral("a.zip"))
            << QStringList{QStringLiteral("ok.txt")}
            << QStringLiteral("invalidInput: 这种压缩包暂不支持只解压部分内容");
        archiveRow("compressed-tar",
                   QStringLiteral("tarred('a.tar.gz', [member('a.txt', data=b'a')], 'w:gz')"),
                   QStringLiteral("a.tar.gz"))
            << QStringList{QStringLiteral("a.txt")}
            << QStringLiteral("invalidInput: 这种压缩包暂不支持只解压部分内容");
        makePendingArchives();
    }

    void refusedChoicesLeaveNothing() {
        QFETCH(QString, archive);
        QFETCH(QStringList, chosen);
        QFETCH(QString, outcome);
        QVERIFY(QFileInfo::exists(archive));
        const QByteArray hash = sha256(readFile(archive));
        const QString destination = QFileInfo(archive).absolutePath() + QStringLiteral("/out");
        QCOMPARE(outcomeOf([&] {
                     m_engine->extract(archive, destination, {}, {}, {}, NameCollision::Refuse,
                                       chosen);
                 }),
                 outcome);
        verifyNothingLeft(archive, hash);
    }

    // The names reach the compressor in a file, not on its command line: ten thousand of them
    // are unpacked, and the members not chosen are not.
    void tenThousandChosen() {
        const QString archive = pendingArchive(QStringLiteral(R"(
with zipfile.ZipFile('a.zip', 'w') as z:
    for i in range(12000):
        z.writestr('f/{:05d}.txt'.format(i), b'x'))"),
                                               QStringLiteral("a.zip"));
        makePendingArchives();
        QVERIFY(QFileInfo::exists(archive));
        QStringList chosen;
        for (int i = 0; i < 12000; ++i) {
            if (i % 6 != 5)
                chosen << QStringLiteral("f/%1.txt").arg(i, 5, 10, QLatin1Char('0'));
        }
        QCOMPARE(chosen.size(), 10000);
        const QString destination = QFileInfo(archive).absolutePath() + QStringLiteral("/out");
        QCOMPARE(outcomeOf([&] {
                     m_engine->extract(archive, destination, {}, {}, {}, NameCollision::Refuse,
                                       chosen);
                 }),
                 QStringLiteral("ok"));
        QStringList unpacked;
        for (const QString& name : folderNames(destination + QStringLiteral("/f")))
            unpacked << QStringLiteral("f/%1").arg(name);
        QCOMPARE(folderNames(destination), QStringList{QStringLiteral("f")});
        QCOMPARE(unpacked, chosen);
    }

    // An archive just listed is not listed again to unpack some of its members, as long as it
    // is the same file unchanged and read the same way; once it changed, it is listed anew and a
    // member no longer in it is refused. The compressor here refuses to list while told so.
    void listingReadJustBeforeIsUsedUntilTheArchiveChanges() {
        const QString archive = pendingArchive(
            QStringLiteral("zipped('a.zip', [('a.txt', b'alpha'), ('b.txt', b'beta')])"),
            QStringLiteral("a.zip"));
        makePendingArchives();
        QVERIFY(QFileInfo::exists(archive));
        const QString folder = QFileInfo(archive).absolutePath();
        const QString noListing = folder + QStringLiteral("/no-listing");
        const QString compressor = writeScript(
            folder + QStringLiteral("/7zz"),
            QStringLiteral("if [ \"$1\" = l ] && [ -e '%1' ]; then echo 'listed again' >&2; "
                           "exit 2; fi\nexec '%2' \"$@\"\n")
                .arg(noListing, bundled7zz()));
        ArchiveEngine engine(compressor);
        const auto unpack = [&](const QString& member, const QString& password = {}) {
            const QString destination = freshFolder() + QStringLiteral("/out");
            return outcomeOf([&] {
                engine.extract(archive, destination, password, {}, {}, NameCollision::Refuse,
                               {member});
                QCOMPARE(folderNames(destination), QStringList{member});
            });
        };

        QCOMPARE(engine.list(archive, {}).size(), 2);
        writeFile(noListing, "");
        QCOMPARE(unpack(QStringLiteral("a.txt")), QStringLiteral("ok"));
        QCOMPARE(unpack(QStringLiteral("b.txt")), QStringLiteral("ok"));
        // Another password, or another archive beside it, is listed.
        QVERIFY(unpack(QStringLiteral("a.txt"), QStringLiteral("pw"))
                    .contains(QStringLiteral("listed again")));

        // Replaced by an archive without a.txt: listed again, and a.txt is not there.
        QVERIFY(runPython(QStringLiteral("import zipfile\n"
                                         "with zipfile.ZipFile('a.zip', 'w') as z:\n"
                                         "    z.writestr('b.txt', b'beta')\n"),
                          folder));
        QVERIFY(unpack(QStringLiteral("a.txt")).contains(QStringLiteral("listed again")));
        QFile::remove(noListing);
        QCOMPARE(unpack(QStringLiteral("a.txt")),
                 QStringLiteral("invalidInput: 压缩包里没有“a.txt”"));
        QCOMPARE(unpack(QStringLiteral("b.txt")), QStringLiteral("ok"));
    }

    // What a drag carries out: a chosen member below a chosen folder goes with the folder, a name
    // that only starts like a chosen folder does not, and a name chosen twice is carried once.
    void outermostChosen_data() {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("outermost");
        const auto list = [](const char* text) {
            return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        };
        QTest::newRow("files") << list("b a") << list("b a");
        QTest::newRow("below-a-folder")
            << list("dir dir/x dir/sub/y other/z") << list("dir other/z");
        QTest::newRow("folder-after-its-member") << list("dir/sub/y dir/sub") << list("dir/sub");
        QTest::newRow("prefix-is-not-a-folder")
            << list("dir dirx dir-y/z") << list("dir dirx dir-y/z");
        QTest::newRow("twice") << list("a dir a dir/x") << list("a dir");
    }

    void outermostChosen() {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, outermost);
        QCOMPARE(ChosenMembers(chosen).outermost(), outermost);
    }
};

QTEST_GUILESS_MAIN(TestChosenMembers)
#include "tst_chosenmembers.moc"
