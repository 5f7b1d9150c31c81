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
using FieldSignal = void (AppModel::*)();

// Views reach archives only through the model's operations, never through its engine.
template <typename Model>
constexpr bool handsOutItsEngine = requires(Model& model) {
    model.engine();
};
static_assert(!handsOutItsEngine<AppModel>);

QString text(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The names of every signal an object sends, in the order sent.
class SignalLog final : public QObject {
    Q_OBJECT

public:
    explicit SignalLog(QObject& source) {
        const QMetaMethod record = metaObject()->method(metaObject()->indexOfSlot("record()"));
        const QMetaObject& sent = *source.metaObject();
        for (int i = 0; i < sent.methodCount(); ++i) {
            const QMetaMethod signal = sent.method(i);
            if (signal.methodType() == QMetaMethod::Signal && signal.parameterCount() == 0)
                connect(&source, signal, this, record);
        }
    }

    QList<QByteArray> names;

public Q_SLOTS:
    void record() { names << sender()->metaObject()->method(senderSignalIndex()).name(); }
};

} // namespace

Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Reading)
Q_DECLARE_METATYPE(FieldSignal)

// What a view refreshed by signals alone relies on: every value it shows announces its changes,
// after the change, on the thread that made it.
class TestAppModelSignals final : public QObject, private test::ModelFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        QVERIFY(m_dir.isValid());
        prepareTest();
    }
    void cleanup() { finishTest(); }

    void finderSelectionPendingAnnouncesEveryAssignment() {
        QList<bool> seen;
        const QObject listener; // ends the connections with the locals they use
        connect(m_model.get(), &AppModel::finderSelectionPendingChanged, &listener,
                [&] { seen << m_model->finderSelectionPending(); });
        const QString a = file(QStringLiteral("a.txt"));
        const QString b = file(QStringLiteral("b.txt"));

        m_model->handleFinderRequest({FinderRequest::Kind::Compress, {a}});
        QCOMPARE(seen, (QList<bool>{false, true})); // cleared, then loaded
        seen.clear();
        m_model->clearFiles();
        m_model->clearFiles(); // an equal value is announced too
        QCOMPARE(seen, (QList<bool>{false, false}));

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
        QTest::addColumn<FieldSignal>("field");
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
            QTRY_COMPARE(m_model->inputBytes(), qint64(5000));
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
            m_model->removeFile(m_model->inputs().first());
        };
        const Reading canRun = [this] {
            return text(m_model->canRun());
        };
        const Reading canProcess = [this] {
            return text(m_model->canProcessFinderRequest());
        };
        const Reading summary = [this] {
            return m_model->selectionSummary();
        };

        QTest::newRow("canRun <- inputs")
            << &AppModel::inputsChanged << canRun << nothing << addOne << true;
        QTest::newRow("canRun <- isBusy")
            << &AppModel::isBusyChanged << canRun << addOne << start << true;
        QTest::newRow("canRun <- mode")
            << &AppModel::modeChanged << canRun << addOne
            << Step([this] { m_model->setMode(WorkMode::History); }) << true;
        QTest::newRow("selectionSummary <- inputs")
            << &AppModel::inputsChanged << summary << nothing << addOne << true;
        QTest::newRow("selectionSummary <- inputBytes")
            << &AppModel::inputBytesChanged << summary << nothing << measured << true;
        QTest::newRow("totalInputSize <- inputBytes")
            << &AppModel::inputBytesChanged << Reading([this] { return m_model->totalInputSize(); })
            << measured << Step([this] { m_model->clearFiles(); }) << true;
        QTest::newRow("primaryTitle <- mode")
            << &AppModel::modeChanged << Reading([this] { return m_model->primaryTitle(); })
            << nothing << Step([this] { m_model->setMode(WorkMode::Extract); }) << true;
        QTest::newRow("outputLocationText <- outputDirectory")
            << &AppModel::outputDirectoryChanged
            << Reading([this] { return m_model->outputLocationText(); }) << nothing
            << Step([this] { m_model->setOutputDirectory(m_dir.path()); }) << true;
        // A job's start resets the snapshot, which leaves both texts at "计算中".
        QTest::newRow("speedText <- activity")
            << &AppModel::activityChanged << Reading([this] { return m_model->speedText(); })
            << addOne << start << false;
        QTest::newRow("remainingText <- activity")
            << &AppModel::activityChanged << Reading([this] { return m_model->remainingText(); })
            << addOne << start << false;
        QTest::newRow("canProcessFinderRequest <- isBusy")
            << &AppModel::isBusyChanged << canProcess << Step([queuedAndFree, addOne] {
                   queuedAndFree();
                   addOne();
               })
            << start << true;
        QTest::newRow("canProcessFinderRequest <- queuedFinderRequests")
            << &AppModel::queuedFinderRequestsChanged << canProcess << queuedAndFree
            << Step([this] { m_model->processNextFinderRequest(); }) << true;
        QTest::newRow("canProcessFinderRequest <- finderSelectionPending")
            << &AppModel::finderSelectionPendingChanged << canProcess << pendingAndQueued
            << Step([this] { m_model->removeFile(m_model->inputs().first()); }) << true;
    }
    void derivedValuesAnnounceTheirDependencies() {
        QFETCH(FieldSignal, field);
        QFETCH(Reading, derived);
        QFETCH(Step, prepare);
        QFETCH(Step, act);
        QFETCH(bool, changes);
        prepare();
        // Every assignment of the field the value reads is answered by an announcement of the
        // derived values right beside it (before or after, depending on how it is connected),
        // among everything else the model announces.
        const QByteArray fieldName = QMetaMethod::fromSignal(field).name();
        const QByteArray derivedName = QMetaMethod::fromSignal(&AppModel::derivedChanged).name();
        SignalLog log(*m_model);
        QStringList readings;
        const QObject listener; // ends the connection with the locals it uses
        connect(m_model.get(), &AppModel::derivedChanged, &listener,
                [&] { readings << derived(); });
        const QString before = derived();
        act();
        const QList<QByteArray>& sent = log.names;
        QVERIFY2(sent.contains(fieldName), "the act did not assign the field");
        for (qsizetype i = 0; i < sent.size(); ++i) {
            if (sent[i] == fieldName)
                QVERIFY2(sent.value(i - 1) == derivedName || sent.value(i + 1) == derivedName,
                         sent.join(' ').constData());
        }
        // What a view re-reads on the announcement is already the new value.
        QCOMPARE(readings.last(), derived());
        if (changes)
            QVERIFY2(derived() != before, qPrintable(before));
    }
};

QTEST_GUILESS_MAIN(TestAppModelSignals)
#include "tst_appmodelsignals.moc"
