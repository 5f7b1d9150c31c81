#include "common/ModelFixture.h"
#include "common/TestSupport.h"
#include "model/AppModel.h"

#include <QMetaMethod>
#include <QTest>

#include <functional>

using namespace vondle;

namespace {

using Step = std::function<void()>;
using Reading = std::function<QString()>;

// Views reach archives only through the model's operations, never through its engine.
template <typename Model>
constexpr bool handsOutItsEngine = requires(Model& model) {
    model.engine();
};
static_assert(!handsOutItsEngine<AppModel>);

QString text(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The names of every signal some objects send, in the order sent.
class SignalLog final : public QObject {
    Q_OBJECT

public:
    explicit SignalLog(const QList<const QObject*>& sources) {
        const QMetaMethod record = metaObject()->method(metaObject()->indexOfSlot("record()"));
        for (const QObject* source : sources) {
            const QMetaObject& sent = *source->metaObject();
            for (int i = 0; i < sent.methodCount(); ++i) {
                const QMetaMethod signal = sent.method(i);
                if (signal.methodType() == QMetaMethod::Signal)
                    connect(source, signal, this, record);
            }
        }
    }

    QList<QByteArray> names;
    // Called with each name as it is logged.
    std::function<void(const QByteArray&)> heard;

public Q_SLOTS:
    void record() {
        names << sender()->metaObject()->method(senderSignalIndex()).name();
        if (heard)
            heard(names.last());
    }
};

} // namespace

Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Reading)

// What a view refreshed by signals alone relies on: every value it shows announces its changes,
// after the change, on the thread that made it, and only its changes.
class TestAppModelSignals final : public QObject, private test::ModelFixture {
    Q_OBJECT

    // The model and every object of its own that announces changes.
    QList<const QObject*> announcers() const {
        return {m_model.get(),         &m_model->job(),      &m_model->statusLine(),
                &m_model->selection(), &m_model->settings(), &m_model->history(),
                &m_model->preview()};
    }

private Q_SLOTS:
    void init() {
        QVERIFY(m_dir.isValid());
        prepareTest();
    }
    void cleanup() { finishTest(); }

    void finderSelectionPendingAnnouncesEachChange() {
        QList<bool> seen;
        const QObject listener; // ends the connections with the locals they use
        connect(&m_model->selection(), &SelectionState::finderSelectionPendingChanged, &listener,
                [&](bool pending) {
                    QCOMPARE(pending, m_model->selection().finderSelectionPending());
                    seen << pending;
                });
        const QString a = file(QStringLiteral("a.txt"));
        const QString b = file(QStringLiteral("b.txt"));

        m_model->handleFinderRequest({FinderRequest::Kind::Compress, {a}});
        QCOMPARE(seen, QList<bool>{true}); // clearing first left it as it was
        seen.clear();
        m_model->clearFiles();
        m_model->clearFiles(); // an equal value is no change
        QCOMPARE(seen, QList<bool>{false});

        m_model->handleFinderRequest({FinderRequest::Kind::Compress, {a}});
        m_model->addFiles({b}, false);
        seen.clear();
        m_model->removeFile(a);
        QCOMPARE(seen, QList<bool>()); // not the last entry: nothing assigned
        m_model->removeFile(b);
        QCOMPARE(seen, QList<bool>{false});

        m_model->handleFinderRequest({FinderRequest::Kind::Compress, {a}});
        seen.clear();
        m_model->start();
        QCOMPARE(seen, QList<bool>{false});
    }

    void derivedValuesAnnounceTheirDependencies_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<Reading>("derived");
        QTest::addColumn<Step>("prepare");
        QTest::addColumn<Step>("act");
        QTest::addColumn<bool>("changes");

        const Step nothing = [] {
        };
        const Step addOne = [this] {
            m_model->addFiles({file(QStringLiteral("one.bin"))}, false);
        };
        const Step measured = [this] {
            m_model->addFiles({file(QStringLiteral("five.bin"), QByteArray(5000, 'f'))}, false);
            QTRY_COMPARE(m_model->selection().inputBytes(), qint64(5000));
        };
        const Step start = [this] {
            m_model->start();
        };
        // A compress request loaded and waiting, with a second one queued behind it.
        const Step pendingAndQueued = [this] {
            m_model->handleFinderRequest(
                {FinderRequest::Kind::Compress, {file(QStringLiteral("first.txt"))}});
            m_model->handleFinderRequest(
                {FinderRequest::Kind::Compress, {file(QStringLiteral("second.txt"))}});
        };
        const Step queuedAndFree = [this, pendingAndQueued] {
            pendingAndQueued();
            m_model->removeFile(m_model->selection().inputs().first());
        };
        const Reading canRun = [this] {
            return text(m_model->canRun());
        };
        const Reading canProcess = [this] {
            return text(m_model->canProcessFinderRequest());
        };
        const Reading summary = [this] {
            return m_model->selection().summary();
        };

        QTest::newRow("canRun <- inputs")
            << QByteArray("inputsChanged") << canRun << nothing << addOne << true;
        QTest::newRow("canRun <- busy")
            << QByteArray("busyChanged") << canRun << addOne << start << true;
        QTest::newRow("canRun <- mode")
            << QByteArray("modeChanged") << canRun << addOne
            << Step([this] { m_model->setMode(WorkMode::History); }) << true;
        QTest::newRow("selectionSummary <- inputs")
            << QByteArray("inputsChanged") << summary << nothing << addOne << true;
        QTest::newRow("selectionSummary <- inputBytes")
            << QByteArray("inputBytesChanged") << summary << nothing << measured << true;
        QTest::newRow("totalInputSize <- inputBytes")
            << QByteArray("inputBytesChanged")
            << Reading([this] { return m_model->selection().totalInputSize(); }) << measured
            << Step([this] { m_model->clearFiles(); }) << true;
        QTest::newRow("primaryTitle <- mode")
            << QByteArray("modeChanged")
            << Reading([this] { return m_model->selection().primaryTitle(); }) << nothing
            << Step([this] { m_model->setMode(WorkMode::Extract); }) << true;
        QTest::newRow("outputLocationText <- outputDirectory")
            << QByteArray("outputDirectoryChanged")
            << Reading([this] { return m_model->settings().outputLocationText(); }) << nothing
            << Step([this] { m_model->settings().setOutputDirectory(m_dir.path()); }) << true;
        // A whole job: its snapshots may be too few to give a speed, so the texts may stay.
        const Step job = [this, start] {
            start();
            waitIdle();
        };
        QTest::newRow("speedText <- activity")
            << QByteArray("activityChanged")
            << Reading([this] { return m_model->job().speedText(); }) << addOne << job << false;
        QTest::newRow("remainingText <- activity")
            << QByteArray("activityChanged")
            << Reading([this] { return m_model->job().remainingText(); }) << addOne << job << false;
        QTest::newRow("canProcessFinderRequest <- busy")
            << QByteArray("busyChanged") << canProcess << Step([queuedAndFree, addOne] {
                   queuedAndFree();
                   addOne();
               })
            << start << true;
        QTest::newRow("canProcessFinderRequest <- queuedFinderRequests")
            << QByteArray("queuedFinderRequestsChanged") << canProcess << queuedAndFree
            << Step([this] { m_model->processNextFinderRequest(); }) << true;
        QTest::newRow("canProcessFinderRequest <- finderSelectionPending")
            << QByteArray("finderSelectionPendingChanged") << canProcess << pendingAndQueued
            << Step([this] { m_model->removeFile(m_model->selection().inputs().first()); }) << true;
    }
    void derivedValuesAnnounceTheirDependencies() {
        QFETCH(QByteArray, field);
        QFETCH(Reading, derived);
        QFETCH(Step, prepare);
        QFETCH(Step, act);
        QFETCH(bool, changes);
        prepare();
        // A view connected to the field the value reads re-reads the value on every change of
        // the field, among everything else announced: the announcement comes after the change.
        SignalLog log(announcers());
        QStringList readings;
        log.heard = [&](const QByteArray& name) {
            if (name == field)
                readings << derived();
        };
        const QString before = derived();
        act();
        const QList<QByteArray>& sent = log.names;
        QVERIFY2(sent.contains(field), "the act did not change the field");
        // What a view re-reads on the announcement is already the new value.
        QCOMPARE(readings.last(), derived());
        if (changes)
            QVERIFY2(derived() != before, qPrintable(before));
    }

    // Doing again what was just done changes nothing, so nothing is announced: a view redraws
    // only what changed.
    void repeatingAnActAnnouncesNothing_data() {
        QTest::addColumn<Step>("act");
        QTest::newRow("the same output folder")
            << Step([this] { m_model->settings().setOutputDirectory(m_dir.path()); });
        QTest::newRow("the same format")
            << Step([this] { m_model->settings().setFormat(ArchiveFormat::SevenZip); });
        QTest::newRow("the same level")
            << Step([this] { m_model->settings().setCompressionLevel(9); });
        QTest::newRow("the same password")
            << Step([this] { m_model->settings().setPassword(QStringLiteral("secret")); });
        QTest::newRow("the same volume size")
            << Step([this] { m_model->settings().setVolumeMB(700); });
        QTest::newRow("volumes enabled with a size set") << Step([this] {
            m_model->settings().setVolumeMB(700);
            m_model->settings().setVolumesEnabled(true);
        });
        QTest::newRow("the same archive name")
            << Step([this] { m_model->settings().setArchiveName(QStringLiteral("周报")); });
        QTest::newRow("metadata kept twice")
            << Step([this] { m_model->settings().setExcludeMacMetadata(false); });
        QTest::newRow("the same mode") << Step([this] { m_model->setMode(WorkMode::Extract); });
        QTest::newRow("the same file added")
            << Step([this] { m_model->addFiles({path(QStringLiteral("a.txt"))}, false); });
        QTest::newRow("an empty selection cleared") << Step([this] {
            m_model->clearFiles();
            m_model->clearFiles();
        });
        QTest::newRow("the same notice")
            << Step([this] { m_model->showNotice(QStringLiteral("通道已关闭")); });
    }
    void repeatingAnActAnnouncesNothing() {
        QFETCH(Step, act);
        file(QStringLiteral("a.txt"));
        act();
        SignalLog log(announcers());
        act();
        QVERIFY2(log.names.isEmpty(), log.names.join(' ').constData());
    }

    // A job changes what the job state and the status line hold, never the selection: a view
    // that shows only the selection has nothing to redraw while a job runs, and the job's own
    // values change at most once for each progress report.
    void aJobLeavesTheSelectionUnannounced() {
        // Some megabytes of a pattern: several progress reports, over in a few seconds.
        QByteArray contents(4 * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < contents.size(); ++i)
            contents[i] = char((i * 7919) % 251);
        const QString input = file(QStringLiteral("large.bin"), contents);
        m_model->addFiles({input}, false);
        m_model->settings().setFormat(ArchiveFormat::SevenZip);
        m_model->settings().setCompressionLevel(9);
        m_model->settings().setOutputDirectory(m_dir.path());
        QTRY_COMPARE(m_model->selection().inputBytes(), qint64(contents.size()));

        SignalLog log(announcers());
        m_model->start();
        QVERIFY(m_model->job().isBusy());
        waitIdle();
        QCOMPARE(m_model->history().results().size(), 1);
        QCOMPARE(m_model->statusLine().text(), QStringLiteral("压缩完成 · 原文件已保留"));

        const auto count = [&](const char* name) {
            return log.names.count(QByteArray(name));
        };
        for (const char* selection :
             {"inputsChanged", "inputBytesChanged", "modeChanged", "archiveNameChanged",
              "outputDirectoryChanged", "formatChanged", "compressionLevelChanged"})
            QVERIFY2(count(selection) == 0, selection);
        const qsizetype reports = count("activityChanged");
        QVERIFY2(reports > 0, "the job reported no progress");
        QCOMPARE(count("busyChanged"), 2);
        // Its start, then one for each report, then its end.
        QVERIFY2(count("progressChanged") <= reports + 1, log.names.join(' ').constData());
        QVERIFY2(count("textChanged") <= reports + 2, log.names.join(' ').constData());
    }
};

QTEST_GUILESS_MAIN(TestAppModelSignals)
#include "tst_appmodelsignals.moc"
