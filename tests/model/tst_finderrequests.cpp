#include "common/ModelFixture.h"
#include "common/TestSupport.h"
#include "model/AppModel.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace vondle;
using namespace vondle::test;

// Requests from the file managers' menus: one taken while the model is idle, the rest waiting
// for the user, and one that cannot be taken shown without starting anything.
class TestFinderRequests final : public QObject, private ModelFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { prepareTest(); }
    void cleanup() { finishTest(); }

    void twoCompressRequestsWhileIdle() {
        const QString first = file(QStringLiteral("first.txt"), "1");
        const QString second = file(QStringLiteral("second.txt"), "2");
        m_model->addFiles({file(QStringLiteral("mine.txt"), "m")}, false);
        m_model->settings().setOutputDirectory(path(QStringLiteral("elsewhere")));
        m_model->handleFinderRequest({FinderRequest::Kind::Compress, {first}});
        QCOMPARE(m_model->selection().inputs(), QStringList{first});
        QCOMPARE(m_model->settings().outputDirectory(), std::optional<QString>());
        QVERIFY(m_model->selection().finderSelectionPending());
        QCOMPARE(m_desktop->broughtToFront, 1);

        m_model->handleFinderRequest({FinderRequest::Kind::Compress, {second}});
        QCOMPARE(m_model->queuedFinderRequests().size(), 1);
        QVERIFY(!m_model->canProcessFinderRequest());

        m_model->start();
        QVERIFY(!m_model->selection().finderSelectionPending());
        waitIdle();
        QTRY_COMPARE(m_model->selection().inputs(), QStringList{second});
        QVERIFY(m_model->queuedFinderRequests().isEmpty());
        QVERIFY(m_model->selection().finderSelectionPending());
        QVERIFY(QFileInfo::exists(path(QStringLiteral("first.zip"))));

        // Discarding the pending selection lets the next request wait for the user.
        m_model->handleFinderRequest({FinderRequest::Kind::Compress, {first}});
        m_model->removeFile(second);
        QVERIFY(m_model->canProcessFinderRequest());
        QCOMPARE(m_model->selection().inputs(), QStringList());
        m_model->processNextFinderRequest();
        QCOMPARE(m_model->selection().inputs(), QStringList{first});
    }

    void anExtractRequestDuringABatchWithFailuresWaits() {
        const QString good = archive(QStringLiteral("good.zip"));
        const QString bad = file(QStringLiteral("bad.zip"), "garbage");
        const QString later = archive(QStringLiteral("later.7z"));
        m_model->settings().setOutputDirectory(path(QStringLiteral("chosen")));
        QDir().mkpath(path(QStringLiteral("chosen")));
        m_model->addFiles({good, bad}, true);
        m_model->start();
        m_model->handleFinderRequest({FinderRequest::Kind::Extract, {later}});
        QCOMPARE(m_model->queuedFinderRequests().size(), 1);
        waitIdle();
        // Anything the batch's end left for later has run: the request still waits.
        QVERIFY(workersEnded());
        QCOMPARE(m_model->queuedFinderRequests().size(), 1);
        QVERIFY(m_model->canProcessFinderRequest());

        m_model->processNextFinderRequest();
        QCOMPARE(m_model->selection().mode(), WorkMode::Extract);
        QVERIFY(m_model->job().isBusy());
        waitIdle();
        // Taken requests unpack next to their archives, whatever folder was chosen before.
        QVERIFY(QFileInfo(path(QStringLiteral("later 已解压/inside.txt"))).isFile());
        QCOMPARE(m_model->statusLine().text(),
                 QStringLiteral("解压完成 · 1 个压缩包，原文件已保留"));
    }

    // Held requests (the window has not shown yet) all wait, bring nothing to the front and start
    // nothing; released, they are taken in their order as far as the model stays free.
    void heldRequestsWaitAndGoInOrderOnRelease() {
        const QString first = archive(QStringLiteral("first.zip"));
        const QString second = file(QStringLiteral("second.txt"), "2");
        m_model->holdFinderRequests();
        m_model->handleFinderRequest({FinderRequest::Kind::Extract, {first}});
        m_model->handleFinderRequest({FinderRequest::Kind::Compress, {second}});
        QCOMPARE(m_model->queuedFinderRequests(),
                 (QList<FinderRequest>{{FinderRequest::Kind::Extract, {first}},
                                       {FinderRequest::Kind::Compress, {second}}}));
        QVERIFY(!m_model->canProcessFinderRequest());
        m_model->processNextFinderRequest();
        QVERIFY(m_model->selection().inputs().isEmpty());
        QVERIFY(!m_model->job().isBusy());
        QCOMPARE(m_desktop->broughtToFront, 0);

        m_model->releaseFinderRequests();
        QVERIFY(m_model->job().isBusy());
        QCOMPARE(m_model->selection().inputs(), QStringList{first});
        QCOMPARE(m_model->queuedFinderRequests().size(), 1);
        QCOMPARE(m_desktop->broughtToFront, 1);
        waitIdle();
        QVERIFY(QFileInfo(path(QStringLiteral("first 已解压/inside.txt"))).isFile());
        QTRY_COMPARE(m_model->selection().inputs(), QStringList{second});
        QVERIFY(m_model->selection().finderSelectionPending());
    }

    // An open request adds to the selection with detection, never queued or held.
    void anOpenRequestAddsToTheSelection() {
        const QString mine = file(QStringLiteral("mine.txt"), "m");
        const QString opened = file(QStringLiteral("opened.txt"), "o");
        m_model->holdFinderRequests();
        m_model->addFiles({mine}, false);
        m_model->handleFinderRequest({FinderRequest::Kind::Open, {opened}});
        QCOMPARE(m_model->selection().inputs(), (QStringList{mine, opened}));
        QVERIFY(m_model->queuedFinderRequests().isEmpty());
        QVERIFY(!m_model->selection().finderSelectionPending());
    }

    // A preview request replaces the selection with its archive in extract mode and shows the
    // archive's contents, unpacking nothing; during a job, or while a preview shows, it waits its
    // turn like the others.
    void aPreviewRequestShowsTheContents() {
        const QString first = archive(QStringLiteral("first.zip"));
        const QString second = archive(QStringLiteral("second.7z"));
        m_model->addFiles({file(QStringLiteral("mine.txt"), "m")}, false);
        m_model->handleFinderRequest({FinderRequest::Kind::Preview, {first}});
        QCOMPARE(m_model->selection().mode(), WorkMode::Extract);
        QCOMPARE(m_model->selection().inputs(), QStringList{first});
        QVERIFY(!m_model->selection().finderSelectionPending());
        QCOMPARE(m_desktop->broughtToFront, 1);
        m_model->handleFinderRequest({FinderRequest::Kind::Preview, {second}});
        QCOMPARE(m_model->queuedFinderRequests().size(), 1);
        waitIdle();
        QVERIFY(m_model->preview().isShowing());
        QCOMPARE(m_model->preview().title(), QStringLiteral("first.zip"));
        QVERIFY(m_model->preview().entries().size() >= 1);

        // The next request waits while the user reads the preview, and is taken once it closes.
        QVERIFY(workersEnded());
        QCOMPARE(m_model->queuedFinderRequests().size(), 1);
        QVERIFY(!m_model->canProcessFinderRequest());
        m_model->preview().setShowing(false);
        QTRY_VERIFY(m_model->queuedFinderRequests().isEmpty());
        waitIdle();
        QVERIFY(m_model->preview().isShowing());
        QCOMPARE(m_model->preview().title(), QStringLiteral("second.7z"));
        QCOMPARE(m_model->selection().inputs(), QStringList{second});
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("first 已解压"))));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("second 已解压"))));
        QVERIFY(m_model->history().results().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFinderRequests)
#include "tst_finderrequests.moc"
