#include "common/EngineTestSupport.h"
#include "common/PackingFixture.h"
#include "common/TestSupport.h"
#include "engine/ArchiveEngine.h"
#include "engine/EngineError.h"
#include "records/ArchiveOptions.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <array>
#include <atomic>
#include <csignal>
#include <memory>
#include <semaphore>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vondle;
using namespace vondle::test;

Q_DECLARE_METATYPE(vondle::ArchiveFormat)
Q_DECLARE_METATYPE(vondle::ArchiveOptions)
Q_DECLARE_METATYPE(vondle::NameCollision)

namespace {

QString invalid(const char* message) {
    return QStringLiteral("invalidInput: ") + QString::fromUtf8(message);
}

bool isMacMetadata(const QString& relativePath) {
    const QStringList parts = relativePath.split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".DS_Store")) ||
           parts.contains(QStringLiteral("__MACOSX"));
}

} // namespace

class TestCompression final : public QObject, private PackingFixture {
    Q_OBJECT

private:
    QStringList compress(ArchiveEngine& engine, const QStringList& inputs,
                         const QString& destination, const ArchiveOptions& options,
                         QString& outcome, const ProgressCallback& progress = {},
                         std::stop_token stop = {}) {
        QStringList published;
        outcome = outcomeOf([&] {
            published = engine.compress(inputs, destination, options, progress, std::move(stop));
        });
        return published;
    }

private Q_SLOTS:
    void initTestCase() { prepareProgram(); }
    void init() { prepareTest(); }
    void cleanup() { verifyAndClearTest(); }

    void roundTrip_data() {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("password");
        // How 7zz describes the compressible member; empty where the format has no method.
        QTest::addColumn<QString>("method");
        QTest::newRow("zip") << ArchiveFormat::Zip << 5 << QString() << QStringLiteral("^Deflate$");
        QTest::newRow("zip, level 0 stores")
            << ArchiveFormat::Zip << 0 << QString() << QStringLiteral("^Store$");
        QTest::newRow("zip, AES-256") << ArchiveFormat::Zip << 5 << QStringLiteral("pass word")
                                      << QStringLiteral("^AES-256 Deflate$");
        QTest::newRow("7z") << ArchiveFormat::SevenZip << 5 << QString()
                            << QStringLiteral("^LZMA2:\\w+$");
        QTest::newRow("7z, level 0 copies")
            << ArchiveFormat::SevenZip << 0 << QString() << QStringLiteral("^Copy$");
        QTest::newRow("7z, level 9")
            << ArchiveFormat::SevenZip << 9 << QString() << QStringLiteral("^LZMA2:\\w+$");
        QTest::newRow("7z, encrypted names")
            << ArchiveFormat::SevenZip << 5 << QStringLiteral("密码pw")
            << QStringLiteral("^LZMA2:\\w+ 7zAES:\\w+$");
        QTest::newRow("tar") << ArchiveFormat::Tar << 5 << QString() << QString();
        QTest::newRow("tar.gz, level 9") << ArchiveFormat::TarGzip << 9 << QString() << QString();
        // An archive named like the intermediate TAR must not be compressed onto itself.
        QTest::newRow("tar.gz named payload.tar")
            << ArchiveFormat::TarGzip << 5 << QString() << QString();
    }
    // The inputs come from one folder and include names that look like a switch and a wildcard.
    void roundTrip() {
        QFETCH(ArchiveFormat, format);
        QFETCH(int, level);
        QFETCH(QString, password);
        QFETCH(QString, method);
        const QStringList inputs = {src(QStringLiteral("素材")), src(QStringLiteral("-notes.txt")),
                                    src(QStringLiteral("star*.txt"))};
        const QString name = QByteArray(QTest::currentDataTag()).endsWith("payload.tar")
                                 ? QStringLiteral("payload.tar")
                                 : QStringLiteral("归档.") + fileExtension(format);
        const QString destination = out(name);
        ArchiveEngine engine(bundled7zz());
        QString outcome;
        const QStringList published = compress(
            engine, inputs, destination, ArchiveOptions(format, level, password, 0, true), outcome);
        QCOMPARE(outcome, QStringLiteral("ok"));
        QCOMPARE(published, QStringList{destination});
        QCOMPARE(folderNames(m_out), QStringList{name});

        QString archive = destination;
        if (format == ArchiveFormat::TarGzip) {
            // The GZIP stream holds one TAR, which holds the inputs.
            QVERIFY(extractWith7zz(destination, work(QStringLiteral("gunzipped"))));
            const QStringList inner = folderNames(work(QStringLiteral("gunzipped")));
            QCOMPARE(inner.size(), 1);
            archive = work(QStringLiteral("gunzipped/")) + inner.first();
        }
        const QMap<QString, QString> expected = packedTree(inputs);
        const std::optional<ArchiveMembers> members = listWith7zz(archive, password);
        QVERIFY(members);
        QCOMPARE(members->keys(), expected.keys());
        if (!method.isEmpty()) {
            const QString described =
                members->value(QStringLiteral("素材/readme.txt")).value(QStringLiteral("Method"));
            QVERIFY2(QRegularExpression(method).match(described).hasMatch(), qPrintable(described));
        }
        if (format == ArchiveFormat::SevenZip && !password.isEmpty()) {
            const ProcessResult blind = run7zz({QStringLiteral("l"), destination});
            QVERIFY(blind.exitCode != 0);
            QVERIFY(!blind.output.contains("readme"));
        }
        QVERIFY(extractWith7zz(archive, work(QStringLiteral("unpacked")), password));
        QCOMPARE(treeFingerprint(work(QStringLiteral("unpacked"))), expected);
    }

    void refusedBeforeAnythingIsMade_data() {
        QTest::addColumn<QStringList>("inputs"); // relative to the sources
        QTest::addColumn<QString>("destination");
        QTest::addColumn<ArchiveOptions>("options");
        QTest::addColumn<QString>("message");
        const QStringList folder = {QStringLiteral("素材")};
        const QString fresh = QStringLiteral("out/a.zip");
        const auto options = [](ArchiveFormat format, qint64 level, const char* password,
                                qint64 volumeMB) {
            return ArchiveOptions(format, level, QString::fromUtf8(password), volumeMB, true);
        };
        QTest::newRow("no inputs")
            << QStringList() << fresh << ArchiveOptions() << invalid("请先选择文件");
        QTest::newRow("no inputs before a bad level")
            << QStringList() << fresh << options(ArchiveFormat::Zip, 10, "", 0)
            << invalid("请先选择文件");
        QTest::newRow("level -1") << folder << fresh << options(ArchiveFormat::Zip, -1, "", 0)
                                  << invalid("压缩等级应为 0–9");
        QTest::newRow("level 10") << folder << fresh << options(ArchiveFormat::SevenZip, 10, "", 0)
                                  << invalid("压缩等级应为 0–9");
        QTest::newRow("bad level before a password TAR cannot hold")
            << folder << fresh << options(ArchiveFormat::Tar, 10, "pw", 0)
            << invalid("压缩等级应为 0–9");
        QTest::newRow("negative volume size, even for 7z")
            << folder << fresh << options(ArchiveFormat::SevenZip, 5, "", -1)
            << invalid("分卷大小无效");
        QTest::newRow("negative volume size before a password TAR cannot hold")
            << folder << fresh << options(ArchiveFormat::Tar, 5, "pw", -1)
            << invalid("分卷大小无效");
        QTest::newRow("password for TAR")
            << folder << fresh << options(ArchiveFormat::Tar, 5, "pw", 0)
            << invalid("此格式不支持密码");
        QTest::newRow("password before volumes for TAR.GZ")
            << folder << fresh << options(ArchiveFormat::TarGzip, 5, "pw", 10)
            << invalid("此格式不支持密码");
        QTest::newRow("volumes for TAR.GZ")
            << folder << fresh << options(ArchiveFormat::TarGzip, 5, "", 10)
            << invalid("此格式不支持分卷");
        QTest::newRow("bad options before a destination inside the input")
            << folder << QStringLiteral("src/素材/a.zip") << options(ArchiveFormat::Zip, 10, "", 0)
            << invalid("压缩等级应为 0–9");
        QTest::newRow("destination inside an input folder")
            << folder << QStringLiteral("src/素材/sub/a.zip") << ArchiveOptions()
            << invalid("输出不能位于待压缩目录内");
        QTest::newRow("destination is the input folder")
            << folder << QStringLiteral("src/素材") << ArchiveOptions()
            << invalid("输出不能位于待压缩目录内");
        QTest::newRow("destination exists") << folder << QStringLiteral("out/taken.zip")
                                            << ArchiveOptions() << invalid("目标已存在，不会覆盖");
        QTest::newRow("destination folder missing")
            << folder << QStringLiteral("out/missing/a.zip") << ArchiveOptions()
            << invalid("输出目录不存在");
    }
    // No phase notice means nothing was measured or staged.
    void refusedBeforeAnythingIsMade() {
        QFETCH(QStringList, inputs);
        QFETCH(QString, destination);
        QFETCH(ArchiveOptions, options);
        QFETCH(QString, message);
        writeFile(out(QStringLiteral("taken.zip")), "occupant");
        const QMap<QString, QString> before = treeFingerprint(m_out);
        QStringList absolute;
        for (const QString& input : inputs)
            absolute << src(input);
        ArchiveEngine engine(bundled7zz());
        ProgressLog log;
        QString outcome;
        compress(engine, absolute, m_root->filePath(destination), options, outcome, log.callback());
        QCOMPARE(outcome, message);
        QCOMPARE(log.snapshots().size(), 0);
        QCOMPARE(treeFingerprint(m_out), before);
    }

    void sourceProblemsLeaveNothing_data() {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<bool>("crossDirectory");
        QTest::addColumn<QString>("message"); // %ITEM stands for the problem item's path
        QTest::newRow("link below an input")
            << QStringLiteral("link") << false << invalid("不支持符号链接");
        QTest::newRow("link met while copying")
            << QStringLiteral("link") << true << invalid("不支持符号链接");
        QTest::newRow("pipe below an input")
            << QStringLiteral("fifo") << false
            << invalid("仅支持普通文件和目录，不能归档管道或设备文件");
        QTest::newRow("pipe met while copying")
            << QStringLiteral("fifo") << true
            << invalid("仅支持普通文件和目录，不能归档管道或设备文件");
        QTest::newRow("hard link below an input")
            << QStringLiteral("hardlink") << false << invalid("不支持硬链接");
        // The compressor lists a line feed as "_", and a listing line ends at a carriage
        // return: the archive could not be checked or unpacked under the names packed.
        const QString lineBreak = invalid("不支持含换行的文件名：%ITEM");
        QTest::newRow("line feed in a name below an input")
            << QStringLiteral("line\nfeed.txt") << false << lineBreak;
        QTest::newRow("line feed in a name met while copying")
            << QStringLiteral("line\nfeed.txt") << true << lineBreak;
        QTest::newRow("carriage return ending a folder's name")
            << QStringLiteral("folder\r/inside.txt") << false << lineBreak;
        QTest::newRow("line feed in an input's own name")
            << QStringLiteral("input\nitself.txt") << false << lineBreak;
    }
    // These are found after staging has begun, and after the first input was copied when the
    // inputs come from two folders.
    void sourceProblemsLeaveNothing() {
        QFETCH(QString, problem);
        QFETCH(bool, crossDirectory);
        QFETCH(QString, message);
        QString target = src(QStringLiteral("later/sub/problem"));
        QVERIFY(QDir().mkpath(src(QStringLiteral("later/sub"))));
        // A second folder beside it, so that the survey shares the tree out among threads.
        QVERIFY(QDir().mkpath(src(QStringLiteral("later/other"))));
        QStringList inputs = {crossDirectory ? src(QStringLiteral("素材/sub"))
                                             : src(QStringLiteral("素材")),
                              src(QStringLiteral("later"))};
        const QByteArray path = QFile::encodeName(target);
        if (problem == QStringLiteral("link")) {
            QVERIFY(QFile::link(src(QStringLiteral("-notes.txt")), target));
        } else if (problem == QStringLiteral("fifo")) {
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        } else if (problem == QStringLiteral("hardlink")) {
            QCOMPARE(::link(QFile::encodeName(src(QStringLiteral("-notes.txt"))).constData(),
                            path.constData()),
                     0);
        } else if (problem.startsWith(QStringLiteral("input"))) {
            target = src(problem);
            writeFile(target, "named with a line break");
            inputs << target;
        } else {
            writeFile(src(QStringLiteral("later/sub/") + problem), "named with a line break");
            target = src(QStringLiteral("later/sub/") + problem.section(QLatin1Char('/'), 0, 0));
        }
        message.replace(QStringLiteral("%ITEM"), target);
        m_sourcePrint = treeFingerprint(m_src);
        ArchiveEngine engine(bundled7zz());
        QString outcome;
        compress(engine, inputs, out(QStringLiteral("a.zip")), ArchiveOptions(), outcome);
        QCOMPARE(outcome, message);
        QCOMPARE(folderNames(m_out), QStringList());
    }

    void splitVolumesPublishedAsFolder() {
        addSource(QStringLiteral("vol/data.bin"), randomBytes(2'600'000, 7));
        const QString folder = out(QStringLiteral("report"));
        ArchiveEngine engine(bundled7zz());
        ProgressLog log;
        QString outcome;
        const QStringList published =
            compress(engine, {src(QStringLiteral("vol"))}, out(QStringLiteral("report.7z")),
                     ArchiveOptions(ArchiveFormat::SevenZip, 1, QString(), 1, true), outcome,
                     log.callback());
        QCOMPARE(outcome, QStringLiteral("ok"));
        QCOMPARE(folderNames(m_out), QStringList{QStringLiteral("report")});
        const QStringList expected = {folder + QStringLiteral("/report.7z.001"),
                                      folder + QStringLiteral("/report.7z.002"),
                                      folder + QStringLiteral("/report.7z.003")};
        QCOMPARE(published, expected);
        QCOMPARE(folderNames(folder).size(), expected.size());
        QCOMPARE(log.snapshots().last().phase, QStringLiteral("分卷压缩完成"));
        QVERIFY(extractWith7zz(expected.first(), work(QStringLiteral("unpacked"))));
        QCOMPARE(treeFingerprint(work(QStringLiteral("unpacked"))),
                 packedTree({src(QStringLiteral("vol"))}));
    }

    void splitRefusedWhenVolumeFolderTaken_data() {
        QTest::addColumn<bool>("folder");
        QTest::newRow("a folder of that name") << true;
        QTest::newRow("a file of that name") << false;
    }
    void splitRefusedWhenVolumeFolderTaken() {
        QFETCH(bool, folder);
        if (folder)
            writeFile(out(QStringLiteral("report/report.7z.001")), "someone else's volume");
        else
            writeFile(out(QStringLiteral("report")), "someone else's file");
        const QMap<QString, QString> before = treeFingerprint(m_out);
        ArchiveEngine engine(bundled7zz());
        QString outcome;
        compress(engine, {src(QStringLiteral("素材"))}, out(QStringLiteral("report.7z")),
                 ArchiveOptions(ArchiveFormat::SevenZip, 1, QString(), 1, true), outcome);
        QCOMPARE(outcome, invalid("目标已存在，不会覆盖"));
        QCOMPARE(treeFingerprint(m_out), before);
    }

    // Another run may publish under the same name while this one packs. With Renumber (the name
    // was only a suggestion) the archive takes the next free name, as a later run would; with
    // Refuse (the user named the exact file) it fails with the sentence, never a staging path.
    void nameTakenWhilePacking_data() {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<qint64>("volumeMB");
        QTest::addColumn<QStringList>("takenBefore"); // a trailing "/" marks a folder
        QTest::addColumn<QStringList>("takenMeanwhile");
        QTest::addColumn<NameCollision>("collision");
        QTest::addColumn<QStringList>("published"); // relative to the output; none: refused

        const auto volumes = [](const QString& stem) {
            QStringList names;
            for (int i = 1; i <= 3; ++i)
                names << QStringLiteral("%1/%1.7z.00%2").arg(stem).arg(i);
            return names;
        };
        QTest::newRow("zip renumbered")
            << ArchiveFormat::Zip << qint64(0) << QStringList()
            << QStringList{QStringLiteral("pkg.zip")} << NameCollision::Renumber
            << QStringList{QStringLiteral("pkg (2).zip")};
        QTest::newRow("tar.gz numbered before its whole extension")
            << ArchiveFormat::TarGzip << qint64(0) << QStringList()
            << QStringList{QStringLiteral("pkg.tar.gz")} << NameCollision::Renumber
            << QStringList{QStringLiteral("pkg (2).tar.gz")};
        QTest::newRow("numbers taken before are passed over")
            << ArchiveFormat::Zip << qint64(0)
            << QStringList{QStringLiteral("pkg.zip"), QStringLiteral("pkg (2).zip")}
            << QStringList{QStringLiteral("pkg (3).zip")} << NameCollision::Renumber
            << QStringList{QStringLiteral("pkg (4).zip")};
        QTest::newRow("volume folder renumbered with its volumes")
            << ArchiveFormat::SevenZip << qint64(1) << QStringList()
            << QStringList{QStringLiteral("pkg/")} << NameCollision::Renumber
            << volumes(QStringLiteral("pkg (2)"));
        QTest::newRow("volumes pass over a number whose archive name is taken")
            << ArchiveFormat::SevenZip << qint64(1) << QStringList{QStringLiteral("pkg (2).7z")}
            << QStringList{QStringLiteral("pkg/")} << NameCollision::Renumber
            << volumes(QStringLiteral("pkg (3)"));
        QTest::newRow("exact file refused")
            << ArchiveFormat::Zip << qint64(0) << QStringList()
            << QStringList{QStringLiteral("pkg.zip")} << NameCollision::Refuse << QStringList();
        QTest::newRow("exact volume folder refused")
            << ArchiveFormat::SevenZip << qint64(1) << QStringList()
            << QStringList{QStringLiteral("pkg/")} << NameCollision::Refuse << QStringList();
    }
    void nameTakenWhilePacking() {
        QFETCH(ArchiveFormat, format);
        QFETCH(qint64, volumeMB);
        QFETCH(QStringList, takenBefore);
        QFETCH(QStringList, takenMeanwhile);
        QFETCH(NameCollision, collision);
        QFETCH(QStringList, published);

        addSource(QStringLiteral("pkg/data.bin"), randomBytes(2'600'000, 7));
        const auto take = [this](const QStringList& names) {
            for (const QString& name : names) {
                if (name.endsWith(u'/'))
                    writeFile(out(name + QStringLiteral("theirs.txt")), "taken");
                else
                    writeFile(out(name), "taken");
            }
        };
        take(takenBefore);
        std::atomic<bool> taken = false;
        const ProgressCallback progress = [&](const ArchiveProgress& snapshot) {
            if (snapshot.phase == QStringLiteral("正在压缩") && !taken.exchange(true))
                take(takenMeanwhile);
        };
        ArchiveEngine engine(bundled7zz());
        const QString destination = out(QStringLiteral("pkg.") + fileExtension(format));
        QStringList result;
        const QString outcome = outcomeOf([&] {
            result = engine.compress({src(QStringLiteral("pkg"))}, destination,
                                     ArchiveOptions(format, 1, QString(), volumeMB, true), progress,
                                     {}, collision);
        });
        QVERIFY(taken);

        QStringList expectedNames;
        for (const QString& name : takenBefore + takenMeanwhile)
            expectedNames << name.section(u'/', 0, 0);
        for (const QString& name : published)
            expectedNames << name.section(u'/', 0, 0);
        expectedNames.removeDuplicates();
        expectedNames.sort();
        QCOMPARE(folderNames(m_out), expectedNames);
        for (const QString& name : takenBefore + takenMeanwhile) {
            const QString file = name.endsWith(u'/') ? name + QStringLiteral("theirs.txt") : name;
            QCOMPARE(readFile(out(file)), QByteArray("taken"));
        }
        if (published.isEmpty()) {
            QCOMPARE(outcome, invalid("目标已存在，不会覆盖"));
            return;
        }
        QCOMPARE(outcome, QStringLiteral("ok"));
        QStringList expected;
        for (const QString& name : published)
            expected << out(name);
        QCOMPARE(result, expected);
        if (volumeMB > 0)
            QCOMPARE(folderNames(QFileInfo(expected.first()).absolutePath()).size(), 3);
        QString unpacked = work(QStringLiteral("unpacked"));
        QVERIFY(extractWith7zz(expected.first(), unpacked));
        if (format == ArchiveFormat::TarGzip) {
            const QStringList layer = folderNames(unpacked);
            QCOMPARE(layer.size(), 1);
            QVERIFY(extractWith7zz(unpacked + u'/' + layer.first(), work(QStringLiteral("tar"))));
            unpacked = work(QStringLiteral("tar"));
        }
        QCOMPARE(treeFingerprint(unpacked), packedTree({src(QStringLiteral("pkg"))}));
    }

    void sameNamedInputsFromDifferentFolders() {
        addSource(QStringLiteral("left/report.txt"), "left report");
        addSource(QStringLiteral("right/report.txt"), "right report");
        addSource(QStringLiteral("left/照片/a.txt"), "left photo");
        addSource(QStringLiteral("right/照片/b.txt"), "right photo");
        const QStringList inputs = {
            src(QStringLiteral("left/report.txt")), src(QStringLiteral("right/report.txt")),
            src(QStringLiteral("left/照片")), src(QStringLiteral("right/照片"))};
        ArchiveEngine engine(bundled7zz());
        ProgressLog log;
        QString outcome;
        compress(engine, inputs, out(QStringLiteral("a.7z")),
                 ArchiveOptions(ArchiveFormat::SevenZip, 5, QString(), 0, true), outcome,
                 log.callback());
        QCOMPARE(outcome, QStringLiteral("ok"));
        QCOMPARE(log.phases().first(), QStringLiteral("正在准备跨目录文件…"));

        writeFile(work(QStringLiteral("expected/report.txt")), "left report");
        writeFile(work(QStringLiteral("expected/report (2).txt")), "right report");
        writeFile(work(QStringLiteral("expected/照片/a.txt")), "left photo");
        writeFile(work(QStringLiteral("expected/照片 (2)/b.txt")), "right photo");
        const QMap<QString, QString> expected = treeFingerprint(work(QStringLiteral("expected")));
        const std::optional<ArchiveMembers> members = listWith7zz(out(QStringLiteral("a.7z")));
        QVERIFY(members);
        QCOMPARE(members->keys(), expected.keys());
        QVERIFY(extractWith7zz(out(QStringLiteral("a.7z")), work(QStringLiteral("unpacked"))));
        QCOMPARE(treeFingerprint(work(QStringLiteral("unpacked"))), expected);
    }

    void macMetadata_data() {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<bool>("exclude");
        QTest::newRow("left out of a zip") << ArchiveFormat::Zip << true;
        QTest::newRow("kept in a zip") << ArchiveFormat::Zip << false;
        QTest::newRow("left out of a TAR.GZ") << ArchiveFormat::TarGzip << true;
    }
    void macMetadata() {
        QFETCH(ArchiveFormat, format);
        QFETCH(bool, exclude);
        addSource(QStringLiteral("mac/keep.txt"), "keep");
        addSource(QStringLiteral("mac/.DS_Store"), "finder");
        addSource(QStringLiteral("mac/__MACOSX/._keep.txt"), "fork");
        addSource(QStringLiteral("mac/sub/item.txt"), "item");
        addSource(QStringLiteral("mac/sub/.DS_Store"), "finder");
        addSource(QStringLiteral("mac/sub/__MACOSX/._item.txt"), "fork");
        const QString destination = out(QStringLiteral("mac.") + fileExtension(format));
        ArchiveEngine engine(bundled7zz());
        QString outcome;
        compress(engine, {src(QStringLiteral("mac"))}, destination,
                 ArchiveOptions(format, 5, QString(), 0, exclude), outcome);
        QCOMPARE(outcome, QStringLiteral("ok"));
        QString archive = destination;
        if (format == ArchiveFormat::TarGzip) {
            QVERIFY(extractWith7zz(destination, work(QStringLiteral("gunzipped"))));
            archive = work(QStringLiteral("gunzipped/")) +
                      folderNames(work(QStringLiteral("gunzipped"))).value(0);
        }
        QMap<QString, QString> expected = packedTree({src(QStringLiteral("mac"))});
        if (exclude) {
            for (const QString& path : expected.keys()) {
                if (isMacMetadata(path))
                    expected.remove(path);
            }
        }
        const std::optional<ArchiveMembers> members = listWith7zz(archive);
        QVERIFY(members);
        QCOMPARE(members->keys(), expected.keys());
    }

    void cancelDuringRun_data() {
        QTest::addColumn<bool>("byEngine");
        QTest::addColumn<QStringList>("outcomes");
        QTest::newRow("engine cancel from another thread")
            << true << QStringList{QStringLiteral("cancelled")};
        // The job's own stop reaches the running child through the engine's cancel; either
        // cancellation may surface, never a failure.
        QTest::newRow("the job's stop source")
            << false << QStringList{QStringLiteral("cancelled"), QStringLiteral("job cancelled")};
    }
    void cancelDuringRun() {
        QFETCH(bool, byEngine);
        QFETCH(QStringList, outcomes);
        ArchiveEngine engine(bundled7zz());
        CancelOnProgress cancel(engine, byEngine);
        QString outcome;
        compress(engine, {bigInput()}, out(QStringLiteral("big.7z")),
                 ArchiveOptions(ArchiveFormat::SevenZip, 9, QString(), 0, true), outcome,
                 cancel.progress(), cancel.token());
        cancel.finish();
        QVERIFY2(outcomes.contains(outcome), qPrintable(outcome));
        QCOMPARE(folderNames(m_out), QStringList());
        QCOMPARE(treeFingerprint(m_big), m_bigPrint);
    }

    void sourceTouchedDuringRun_data() {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<bool>("crossDirectory");
        QTest::newRow("zip, one folder") << ArchiveFormat::Zip << false;
        QTest::newRow("tar.gz, copies from two folders") << ArchiveFormat::TarGzip << true;
    }
    // The compressor's stand-in changes a source's modification time (its bytes stay the same)
    // and then runs the real 7zz with the same arguments.
    void sourceTouchedDuringRun() {
        QFETCH(ArchiveFormat, format);
        QFETCH(bool, crossDirectory);
        const QString script = writeScript(
            work(QStringLiteral("touching-7zz")),
            QStringLiteral("touch '") + src(QStringLiteral("素材/readme.txt")) +
                QStringLiteral("'\nexec '") + bundled7zz() + QStringLiteral("' \"$@\""));
        ArchiveEngine engine(script);
        QStringList inputs = {src(QStringLiteral("素材"))};
        if (crossDirectory)
            inputs << src(QStringLiteral("素材/sub"));
        QString outcome;
        compress(engine, inputs, out(QStringLiteral("a.") + fileExtension(format)),
                 ArchiveOptions(format, 5, QString(), 0, true), outcome);
        QCOMPARE(outcome, invalid("压缩期间源文件发生变化，未发布结果"));
        QCOMPARE(folderNames(m_out), QStringList());
    }

    void tarGzipProgress() {
        const QString destination = out(QStringLiteral("big.tar.gz"));
        ArchiveEngine engine(bundled7zz());
        ProgressLog log;
        QString outcome;
        compress(engine, {bigInput()}, destination,
                 ArchiveOptions(ArchiveFormat::TarGzip, 5, QString(), 0, true), outcome,
                 log.callback());
        QCOMPARE(outcome, QStringLiteral("ok"));
        // Only the .tar.gz is published, never a TAR.
        QCOMPARE(folderNames(m_out), QStringList{QStringLiteral("big.tar.gz")});
        QVERIFY(extractWith7zz(destination, work(QStringLiteral("gunzipped"))));
        const QStringList inner = folderNames(work(QStringLiteral("gunzipped")));
        QCOMPARE(inner.size(), 1);
        const qint64 tarBytes =
            QFileInfo(work(QStringLiteral("gunzipped/")) + inner.first()).size();
        QVERIFY(tarBytes > bigFileBytes);

        // The TAR streams into the gzip compressor in one step, measured against the sources as
        // the TAR writer reads them.
        const QString compressing = QStringLiteral("正在压缩");
        QCOMPARE(log.phases(), (QStringList{QStringLiteral("正在检查源文件…"), compressing,
                                            QStringLiteral("压缩完成")}));
        const QList<ArchiveProgress> snapshots = log.snapshots();
        double lastFraction = -1;
        for (const ArchiveProgress& snapshot : snapshots.first(snapshots.size() - 1)) {
            QCOMPARE(snapshot.totalBytes, std::optional(bigFileBytes));
            if (!snapshot.fraction)
                continue;
            QCOMPARE(snapshot.phase, compressing);
            QVERIFY(*snapshot.fraction > lastFraction && *snapshot.fraction < 1.0);
            lastFraction = *snapshot.fraction;
        }
        QVERIFY(lastFraction >= 0);
        QCOMPARE(snapshots.last(), (ArchiveProgress{1.0, QStringLiteral("压缩完成"), bigFileBytes,
                                                    bigFileBytes, std::nullopt, std::nullopt}));
        QCOMPARE(treeFingerprint(m_big), m_bigPrint);
    }
};

QTEST_GUILESS_MAIN(TestCompression)
#include "tst_compression.moc"
