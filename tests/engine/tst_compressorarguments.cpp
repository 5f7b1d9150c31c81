/*
 * Checks the exact argument lists that CompressorArguments builds for each compressor command:
 * packing, streaming a TAR, gzip levels, password and volume switches, listing, extracting,
 * streaming a compressed layer, the streamed-TAR commands and testing. It then runs the bundled
 * compressor through ArchiveEngine on an archive whose relative name starts with a dash. Each data
 * row stores a Builder closure, so the list is built only when exactLists calls it. The second
 * test changes the working directory and uses a scope guard to restore it on every return path.
 */
#include "common/EngineTestSupport.h"
#include "common/TestSupport.h"
#include "engine/ArchiveEngine.h"
#include "engine/runner/CompressorArguments.h"
#include "records/ArchiveOptions.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace vondle;

using Builder = std::function<QStringList()>;
// QTest::addColumn<Builder> and QFETCH keep row data in QVariant, so the std::function type must
// be registered as a metatype.
Q_DECLARE_METATYPE(Builder)

namespace {

// Splits on single spaces and drops empty parts, so words("") yields the empty list that the rows
// without a switch expect; no expected word may itself contain a space.
QStringList words(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

class TestCompressorArguments final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every command line the engine runs, exactly. The archive is named like a switch wherever a
    // caller could choose it, so each row shows that "--" keeps it a path.
    void exactLists_data() {
        QTest::addColumn<Builder>("build");
        QTest::addColumn<QStringList>("expected");

        namespace A = CompressorArguments;
        // A leading dash would read as a switch, so every row that takes this archive expects it
        // after "--".
        const QString archive = QStringLiteral("-sfx.zip");
        const QString out = QStringLiteral("/s/extracted");

        // The fifth ArchiveOptions argument adds the two -xr! exclusions when true. The password
        // appears only as a bare -p, never as its value. A volume size of 10 becomes -v10m. The
        // input "-x" stays an input because it follows "--".
        QTest::newRow("pack zip with password and volumes")
            << Builder([] {
                   return A::pack(
                       ArchiveOptions(ArchiveFormat::Zip, 5, QStringLiteral("pw"), 10, true),
                       QStringLiteral("/s/output/a.zip"), {QStringLiteral("-x")});
               })
            << words("a -y -bsp1 -mx=5 -xr!__MACOSX -xr!.DS_Store -p -mem=AES256 -v10m -sse -tzip "
                     "-spd /s/output/a.zip -- -x");
        // Packing's inputs are given by relative names, one of them named like a switch.
        const QStringList inputs = {QStringLiteral("素材"), QStringLiteral("-notes.txt")};
        const QString zip = QStringLiteral("/s/output/归档.zip");
        const QString sevenZip = QStringLiteral("/s/output/归档.7z");
        QTest::newRow("pack zip, defaults")
            << Builder([=] { return A::pack(ArchiveOptions(), zip, inputs); })
            << words("a -y -bsp1 -mx=5 -xr!__MACOSX -xr!.DS_Store -sse -tzip -spd "
                     "/s/output/归档.zip -- 素材 -notes.txt");
        // Level 0 still emits -mx=0, and false for the fifth argument drops both exclusions.
        QTest::newRow("pack 7z, level 0, metadata kept") << Builder([=] {
            return A::pack(ArchiveOptions(ArchiveFormat::SevenZip, 0, QString(), 0, false),
                           sevenZip, inputs);
        }) << words("a -y -bsp1 -mx=0 -sse -t7z -spd /s/output/归档.7z -- 素材 -notes.txt");
        // For 7z a password adds -mhe=on where ZIP adds -mem=AES256. The password's space and
        // non-ASCII text never reach the list.
        QTest::newRow("pack 7z, password and volumes: names encrypted, password not in argv")
            << Builder([=] {
                   return A::pack(ArchiveOptions(ArchiveFormat::SevenZip, 9,
                                                 QStringLiteral("秘密 pw"), 100, true),
                                  sevenZip, inputs);
               })
            << words("a -y -bsp1 -mx=9 -xr!__MACOSX -xr!.DS_Store -p -mhe=on -v100m -sse -t7z "
                     "-spd /s/output/归档.7z -- 素材 -notes.txt");
        QTest::newRow("pack zip, password: AES-256")
            << Builder([=] {
                   return A::pack(
                       ArchiveOptions(ArchiveFormat::Zip, 5, QStringLiteral("pw"), 0, true), zip,
                       inputs);
               })
            << words("a -y -bsp1 -mx=5 -xr!__MACOSX -xr!.DS_Store -p -mem=AES256 -sse -tzip -spd "
                     "/s/output/归档.zip -- 素材 -notes.txt");
        // Volume sizes are in megabytes: 2048 gives -v2048m, with no conversion to gigabytes.
        QTest::newRow("pack zip, volumes")
            << Builder([=] {
                   return A::pack(ArchiveOptions(ArchiveFormat::Zip, 1, QString(), 2048, false),
                                  zip, inputs);
               })
            << words("a -y -bsp1 -mx=1 -v2048m -sse -tzip -spd /s/output/归档.zip -- 素材 "
                     "-notes.txt");
        // Level 9 is still passed to a TAR as -mx=9.
        QTest::newRow("pack tar")
            << Builder([=] {
                   return A::pack(ArchiveOptions(ArchiveFormat::Tar, 9, QString(), 0, true),
                                  QStringLiteral("/s/output/归档.tar"), inputs);
               })
            << words("a -y -bsp1 -mx=9 -xr!__MACOSX -xr!.DS_Store -sse -ttar -spd "
                     "/s/output/归档.tar -- 素材 -notes.txt");
        // The TAR of a TAR.GZ goes to standard output, its progress to standard error.
        QTest::newRow("pack tar.gz, the TAR streams out") << Builder([=] {
            // tarStream writes -ttar, not gzip, because only the TAR layer is built here. -so and
            // -an replace the archive path, and -bsp2 keeps progress off standard output, which
            // carries the data.
            return A::tarStream(ArchiveOptions(ArchiveFormat::TarGzip, 3, QString(), 0, false),
                                inputs);
        }) << words("a -y -bsp2 -mx=3 -sse -ttar -spd -so -an -- 素材 -notes.txt");
        QTest::newRow("pack tar.gz, metadata left out of the stream")
            << Builder([=] {
                   return A::tarStream(
                       ArchiveOptions(ArchiveFormat::TarGzip, 5, QString(), 0, true), inputs);
               })
            << words("a -y -bsp2 -mx=5 -xr!__MACOSX -xr!.DS_Store -sse -ttar -spd -so -an -- 素材 "
                     "-notes.txt");
        // vondle's levels as zlib's: 5 is the usual gzip default, 0 keeps the default the GZIP
        // layer always had, 1 and 9 are zlib's ends.
        for (const auto& [level, zlib] : {std::pair{0, "6"}, std::pair{1, "1"}, std::pair{4, "5"},
                                          std::pair{5, "6"}, std::pair{8, "9"}, std::pair{9, "9"}})
            QTest::addRow("gzip compressor, level %d", level)
                << Builder([level] { return A::deflate(level); })
                << QStringList{QStringLiteral("--level"), QString::fromLatin1(zlib)};
        // An empty password yields no switch whatever the format. A missing format (nullopt) and
        // TAR both still get the bare -p.
        QTest::newRow("no password, no switch")
            << Builder([] { return A::password(QString(), ArchiveFormat::SevenZip); }) << words("");
        QTest::newRow("password of a format not yet known")
            << Builder([] { return A::password(QStringLiteral("pw"), std::nullopt); })
            << words("-p");
        QTest::newRow("password of a TAR")
            << Builder([] { return A::password(QStringLiteral("pw"), ArchiveFormat::Tar); })
            << words("-p");
        // A volume size of 0 means one archive and emits nothing, while 1 gives -v1m.
        QTest::newRow("no volumes, no switch")
            << Builder([] { return A::volumes(0); }) << words("");
        QTest::newRow("volumes of 1 MB") << Builder([] { return A::volumes(1); }) << words("-v1m");
        // Listing uses -slt and carries no progress switch.
        QTest::newRow("list") << Builder([=] { return A::list(archive); })
                              << words("l -slt -y -- -sfx.zip");
        // The .gz suffix is not stripped or turned into a type switch.
        QTest::newRow("list of a tar.gz keeps its name")
            << Builder([] { return A::list(QStringLiteral("/x/a.tar.gz")); })
            << words("l -slt -y -- /x/a.tar.gz");
        // The output folder is joined to -o with no space and comes before "--".
        QTest::newRow("extract") << Builder([=] { return A::extract(archive, out); })
                                 << words("x -y -bsp1 -o/s/extracted -- -sfx.zip");
        // The layer type becomes -t<type>. A false progress flag gives -bsp0 and true gives -bsp2,
        // so standard output carries only the decompressed data.
        QTest::newRow("compressed layer streamed, without progress") << Builder([] {
            return A::layerStream(QStringLiteral("-a.tar.xz"), QStringLiteral("xz"), false);
        }) << words("e -so -y -bsp0 -txz -- -a.tar.xz");
        QTest::newRow("compressed layer streamed, progress on standard error") << Builder([] {
            return A::layerStream(QStringLiteral("/x/a.tlz"), QStringLiteral("lzma"), true);
        }) << words("e -so -y -bsp2 -tlzma -- /x/a.tlz");
        // The streamed commands read standard input (-si) and take no archive path, so there is
        // nothing to guard with "--".
        QTest::newRow("list of the streamed TAR")
            << Builder([] { return A::streamList(); }) << words("l -slt -si -ttar -y");
        QTest::newRow("test of the streamed TAR")
            << Builder([] { return A::streamTest(); }) << words("t -bb1 -si -ttar -y");
        QTest::newRow("extract of the streamed TAR")
            << Builder([=] { return A::streamExtract(out); })
            << words("x -si -ttar -y -o/s/extracted");
        QTest::newRow("test") << Builder([=] { return A::test(archive); })
                              << words("t -y -bb1 -- -sfx.zip");
    }
    void exactLists() {
        QFETCH(Builder, build);
        QFETCH(QStringList, expected);
        // The builder runs here, so a throw or a mismatch is reported against this row's tag.
        QCOMPARE(build(), expected);
    }

    // The same with the bundled compressor: an archive given by a relative name that looks like a
    // switch is listed, tested and unpacked as the archive it is.
    void archiveNamedLikeASwitch() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        vondle::test::writeFile(dir.filePath(QStringLiteral("a.txt")), "alpha\n");
        const QString name = QStringLiteral("-sfx.zip");
        // The archive is made with absolute paths and "--", so only the engine's own calls below
        // use the bare relative name.
        QVERIFY(
            vondle::test::run7zz({QStringLiteral("a"), QStringLiteral("-tzip"), dir.filePath(name),
                                  QStringLiteral("--"), dir.filePath(QStringLiteral("a.txt"))})
                .exitCode == 0);
        const QString previous = QDir::currentPath();
        // The engine is given only the relative name, so the working directory must be the
        // temporary folder.
        QVERIFY(QDir::setCurrent(dir.path()));
        // A failed QVERIFY or QCOMPARE returns early, and the guard still restores the directory
        // for the tests that follow.
        const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });

        ArchiveEngine engine(vondle::test::bundled7zz());
        QList<ArchiveEntry> entries;
        QCOMPARE(vondle::test::outcomeOf([&] { entries = engine.list(name, {}); }),
                 QStringLiteral("ok"));
        // Only a.txt was packed, so exactly one entry must come back, under its base name.
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().path, QStringLiteral("a.txt"));
        QCOMPARE(vondle::test::outcomeOf([&] { engine.test(name, {}); }), QStringLiteral("ok"));
        // The destination is absolute and so independent of the changed working directory.
        const QString into = dir.filePath(QStringLiteral("out"));
        QCOMPARE(vondle::test::outcomeOf([&] { engine.extract(name, into, {}, {}); }),
                 QStringLiteral("ok"));
        QCOMPARE(vondle::test::readFile(into + QStringLiteral("/a.txt")), QByteArray("alpha\n"));
    }
};

// No GUI application object is needed to run these tests.
QTEST_GUILESS_MAIN(TestCompressorArguments)
#include "tst_compressorarguments.moc"
