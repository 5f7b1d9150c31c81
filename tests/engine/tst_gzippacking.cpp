#include "common/EngineTestSupport.h"
#include "common/PackingFixture.h"
#include "common/TestSupport.h"
#include "engine/ArchiveEngine.h"
#include "engine/EngineError.h"
#include "records/ArchiveOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>

#include <atomic>
#include <csignal>
#include <mutex>
#include <semaphore>
#include <thread>

using namespace vondle;
using namespace vondle::test;

Q_DECLARE_METATYPE(vondle::ArchiveFormat)

namespace {

constexpr qint64 mebibyte = 1 << 20;

ArchiveOptions tarGzip(int level = 5) {
    return ArchiveOptions(ArchiveFormat::TarGzip, level, QString(), 0, true);
}

// Text that compresses to a small fraction of its size.
QByteArray compressible(qsizetype size) {
    QByteArray line("a line of a log file that repeats with small changes: 0000\n");
    QByteArray result;
    result.reserve(size + line.size());
    for (int i = 0; result.size() < size; ++i) {
        line.replace(line.size() - 5, 4, QByteArray::number(i % 10000).rightJustified(4, '0'));
        result += line;
    }
    result.truncate(size);
    return result;
}

qint64 ownPid() {
    return QCoreApplication::applicationPid();
}

} // namespace

// TAR.GZ packing as the engine streams it: the compressor's TAR goes through a pipe into the
// engine's own gzip compressor, and only the .tar.gz is ever written.
class TestGzipPacking final : public QObject, private PackingFixture {
    Q_OBJECT

private:
    QString compress(ArchiveEngine& engine, const QStringList& inputs, const QString& destination,
                     const ArchiveOptions& options, const ProgressCallback& progress = {},
                     std::stop_token stop = {}) {
        return outcomeOf(
            [&] { engine.compress(inputs, destination, options, progress, std::move(stop)); });
    }

    // What a run leaves: no archive where it failed, and no child of this process.
    void verifyNothingLeft(const QString& folder) {
        QCOMPARE(folderNames(folder), QStringList());
        QCOMPARE(childProcessesOf(ownPid()), QList<qint64>());
    }

private Q_SLOTS:
    void initTestCase() { prepareProgram(); }
    void init() { prepareTest(); }
    void cleanup() { verifyAndClearTest(); }

    // Other readers see one standard gzip member holding the TAR of the inputs, and vondle
    // unpacks it to the same tree.
    void readByOtherReaders_data() {
        QTest::addColumn<int>("level");
        QTest::newRow("level 0 keeps the default") << 0;
        QTest::newRow("fastest") << 1;
        QTest::newRow("default") << 5;
        QTest::newRow("best") << 9;
    }
    void readByOtherReaders() {
        QFETCH(int, level);
        addSource(QStringLiteral("素材/log.txt"), compressible(3 * mebibyte));
        addSource(QStringLiteral("素材/noise.bin"), randomBytes(600'000, 3));
        const QStringList inputs = {src(QStringLiteral("素材")), src(QStringLiteral("-notes.txt")),
                                    src(QStringLiteral("star*.txt"))};
        const QString archive = out(QStringLiteral("归档.tar.gz"));
        ArchiveEngine engine(bundled7zz());
        QCOMPARE(compress(engine, inputs, archive, tarGzip(level)), QStringLiteral("ok"));
        const QMap<QString, QString> expected = packedTree(inputs);

        const ProcessResult tested =
            runProcess(QStringLiteral("gzip"), {QStringLiteral("-t"), archive});
        QVERIFY2(tested.exitCode == 0, tested.output.constData());
        const SplitProcessResult tar =
            runProcessSplit(QStringLiteral("gzip"), {QStringLiteral("-dc"), archive});
        QCOMPARE(tar.exitCode, 0);
        // One member: the gzip layer states the whole TAR's length, as 7zz lists it.
        const std::optional<ArchiveMembers> layer = listWith7zz(archive);
        QVERIFY(layer);
        QCOMPARE(layer->size(), 1);
        QCOMPARE(layer->first().value(QStringLiteral("Size")).toLongLong(),
                 tar.standardOutput.size());

        const QString byBsdtar = work(QStringLiteral("bsdtar"));
        QVERIFY(QDir().mkpath(byBsdtar));
        const ProcessResult unpacked =
            runProcess(QStringLiteral("bsdtar"),
                       {QStringLiteral("-xzf"), archive, QStringLiteral("-C"), byBsdtar});
        QVERIFY2(unpacked.exitCode == 0, unpacked.output.constData());
        QCOMPARE(treeFingerprint(byBsdtar), expected);

        const QString byPython = work(QStringLiteral("python"));
        QVERIFY(QDir().mkpath(byPython));
        QVERIFY(runPython(QStringLiteral("import gzip, sys\n"
                                         "packed = sys.stdin.buffer.read().decode()\n"
                                         "open('tar', 'wb').write(gzip.open(packed).read())\n"),
                          byPython, QFile::encodeName(archive)));
        QVERIFY(readFile(byPython + QStringLiteral("/tar")) == tar.standardOutput);

        const QString byVondle = work(QStringLiteral("vondle"));
        QCOMPARE(outcomeOf([&] { engine.extract(archive, byVondle, QString(), {}); }),
                 QStringLiteral("ok"));
        QCOMPARE(treeFingerprint(byVondle), expected);
    }

    // The TAR never lands on disk: whenever progress comes, the staging folder holds nothing but
    // the growing archive.
    void onlyTheArchiveIsWritten() {
        const QString archive = out(QStringLiteral("big.tar.gz"));
        QSet<QString> seen;
        std::mutex seenLock;
        const ProgressCallback progress = [&](const ArchiveProgress& snapshot) {
            if (!snapshot.fraction)
                return;
            const QStringList stages = stagingFoldersIn(m_out);
            std::lock_guard guard(seenLock);
            for (const QString& stage : stages) {
                const QMap<QString, QString> items = treeFingerprint(out(stage));
                for (auto item = items.begin(); item != items.end(); ++item) {
                    if (item.value() != QStringLiteral("dir") &&
                        item.key() != QStringLiteral(".owner"))
                        seen.insert(item.key());
                }
            }
        };
        ArchiveEngine engine(bundled7zz());
        QCOMPARE(compress(engine, {bigInput()}, archive, tarGzip(), progress),
                 QStringLiteral("ok"));
        QCOMPARE(folderNames(m_out), QStringList{QStringLiteral("big.tar.gz")});
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen, QSet<QString>{QStringLiteral("output/big.tar.gz")});
    }

    // A child that dies mid-stream fails the run, whichever it is: the TAR writer's end would
    // otherwise look like the end of a smaller TAR, and the compressor's like a shorter archive.
    void childKilledMidStream_data() {
        QTest::addColumn<bool>("tarWriter");
        QTest::newRow("the TAR writer") << true;
        QTest::newRow("the gzip compressor") << false;
    }
    void childKilledMidStream() {
        QFETCH(bool, tarWriter);
        // The writer's stand-in lets 7zz write the start of the TAR and then is killed, as
        // anything can be; the compressor is killed once progress shows the stream flows.
        const QString writer =
            writeScript(work(QStringLiteral("dying-7zz")),
                        QStringLiteral("'") + bundled7zz() +
                            QStringLiteral("' \"$@\" | head -c 300000\nkill -KILL $$"));
        ArchiveEngine engine(tarWriter ? writer : bundled7zz());
        std::atomic<int> killed = 0;
        const ProgressCallback progress = [&](const ArchiveProgress& snapshot) {
            if (tarWriter || !snapshot.fraction || killed > 0)
                return;
            for (qint64 pid : processesWithArguments({"--level"}, ownPid())) {
                ::kill(static_cast<pid_t>(pid), SIGKILL);
                ++killed;
            }
        };
        const QString outcome =
            compress(engine, {bigInput()}, out(QStringLiteral("big.tar.gz")), tarGzip(9), progress);
        QVERIFY2(outcome.startsWith(QStringLiteral("commandFailed: 压缩器失败")),
                 qPrintable(outcome));
        if (!tarWriter)
            QCOMPARE(killed.load(), 1);
        verifyNothingLeft(m_out);
        QCOMPARE(treeFingerprint(m_big), m_bigPrint);
    }

    void cancelDuringStream_data() {
        QTest::addColumn<bool>("byEngine");
        QTest::newRow("engine cancel from another thread") << true;
        QTest::newRow("the job's stop source") << false;
    }
    void cancelDuringStream() {
        QFETCH(bool, byEngine);
        ArchiveEngine engine(bundled7zz());
        CancelOnProgress cancel(engine, byEngine);
        const QString outcome = compress(engine, {bigInput()}, out(QStringLiteral("big.tar.gz")),
                                         tarGzip(9), cancel.progress(), cancel.token());
        cancel.finish();
        QVERIFY2(outcome == QStringLiteral("cancelled") ||
                     outcome == QStringLiteral("job cancelled"),
                 qPrintable(outcome));
        verifyNothingLeft(m_out);
    }

    // A source that changes while it streams is found by the snapshot check, whatever the TAR
    // writer made of it; nothing is published.
    void sourceChangedWhileStreamed_data() {
        QTest::addColumn<bool>("vanishes");
        QTest::newRow("touched") << false;
        QTest::newRow("vanished") << true;
    }
    void sourceChangedWhileStreamed() {
        QFETCH(bool, vanishes);
        // Not a fixture source, so that the one that vanishes is not missed at the end; large
        // enough to be still streaming when progress shows.
        const QString victim = src(QStringLiteral("素材/victim.bin"));
        writeFile(victim, randomBytes(24 * mebibyte, 11));
        std::atomic_bool changed = false;
        const ProgressCallback progress = [&](const ArchiveProgress& snapshot) {
            if (!snapshot.fraction || changed.exchange(true))
                return;
            if (vanishes)
                QFile::remove(victim);
            else
                setModified(victim, 1'000'000'000, 0);
        };
        ArchiveEngine engine(bundled7zz());
        const QString outcome = compress(engine, {src(QStringLiteral("素材"))},
                                         out(QStringLiteral("a.tar.gz")), tarGzip(9), progress);
        QVERIFY(changed);
        QCOMPARE(outcome, QStringLiteral("invalidInput: 压缩期间源文件发生变化，未发布结果"));
        verifyNothingLeft(m_out);
        QFile::remove(victim);
    }

    // The space demanded is the archive's estimate, the sources' size, once: no TAR is stored
    // beside it. A volume that fills while the archive streams stops the run.
    void freeSpace_data() {
        QTest::addColumn<qint64>("volumeBytes");
        QTest::addColumn<qint64>("fillBytes"); // taken once packing begins, 0 for nothing
        QTest::addColumn<QString>("outcome");
        const qint64 sources = 8 * mebibyte;
        const qint64 reserve = 16 * mebibyte;
        QTest::newRow("room for the archive, not for a TAR beside it")
            << sources + reserve + 2 * mebibyte << qint64(0) << QStringLiteral("ok");
        QTest::newRow("too little room for the archive")
            << sources + reserve - 2 * mebibyte << qint64(0)
            << QStringLiteral("invalidInput: 磁盘空间不足：至少需要 25.2 MB 可用空间");
        QTest::newRow("the volume fills while the archive streams")
            << sources + reserve + 2 * mebibyte << sources + reserve
            << QStringLiteral("commandFailed: 磁盘空间不足。");
    }
    void freeSpace() {
        QFETCH(qint64, volumeBytes);
        QFETCH(qint64, fillBytes);
        QFETCH(QString, outcome);
        // Incompressible, so that the archive is as large as the sources.
        addSource(QStringLiteral("data/noise.bin"), randomBytes(8 * mebibyte, 9));
        const SmallVolume volume(work(QStringLiteral("volume")), volumeBytes);
        if (!volume.problem().isEmpty())
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs (") + volume.problem() +
                             QStringLiteral("); this needs root")));
        const QString filler = volume.path() + QStringLiteral("/filler");
        const ProgressCallback progress = [&](const ArchiveProgress& snapshot) {
            if (fillBytes > 0 && snapshot.phase == QStringLiteral("正在压缩") &&
                !QFileInfo::exists(filler))
                writeFile(filler, QByteArray(fillBytes, 'f'));
        };
        ArchiveEngine engine(bundled7zz());
        const QString archive = volume.path() + QStringLiteral("/data.tar.gz");
        QCOMPARE(compress(engine, {src(QStringLiteral("data"))}, archive, tarGzip(), progress),
                 outcome);
        QCOMPARE(stagingFoldersIn(volume.path()), QStringList());
        QCOMPARE(childProcessesOf(ownPid()), QList<qint64>());
        if (outcome != QStringLiteral("ok")) {
            QVERIFY(!QFileInfo::exists(archive));
            return;
        }
        const QString unpacked = work(QStringLiteral("unpacked"));
        QVERIFY(QDir().mkpath(unpacked));
        QCOMPARE(runProcess(QStringLiteral("bsdtar"),
                            {QStringLiteral("-xzf"), archive, QStringLiteral("-C"), unpacked})
                     .exitCode,
                 0);
        QCOMPARE(treeFingerprint(unpacked), packedTree({src(QStringLiteral("data"))}));
    }
};

QTEST_GUILESS_MAIN(TestGzipPacking)
#include "tst_gzippacking.moc"
