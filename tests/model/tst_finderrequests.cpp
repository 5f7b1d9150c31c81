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
        m_model->setOutputDirectory(path(QStringLiteral("elsewhere")));
        m_model->handleFinderAction({first}, FinderAction::Compress);
        QCOMPARE(m_model->inputs(), QStringList{first});
        QCOMPARE(m_model->outputDirectory(), std::optional<QString>());
        QVERIFY(m_model->finderSelectionPending());
        QCOMPARE(m_desktop->broughtToFront, 1);

        m_model->handleFinderAction({second}, FinderAction::Compress);
        QCOMPARE(m_model->queuedFinderRequests().size(), 1);
        QVERIFY(!m_model->canProcessFinderRequest());

        m_model->start();
        QVERIFY(!m_model->finderSelectionPending());
        waitIdle();
        QTRY_COMPARE(m_model->inputs(), QStringList{second});
        QVERIFY(m_model->queuedFinderRequests().isEmpty());
        QVERIFY(m_model->finderSelectionPending());
        QVERIFY(QFileInfo::exists(path(QStringLiteral("first.zip"))));

        // Discarding the pending selection lets the next request wait for the user.
        m_model->handleFinderAction({first}, FinderAction::Compress);
        m_model->removeFile(second);
        QVERIFY(m_model->canProcessFinderRequest());
        QCOMPARE(m_model->inputs(), QStringList());
        m_model->processNextFinderRequest();
        QCOMPARE(m_model->inputs(), QStringList{first});
    }

    void anExtractRequestDuringABatchWithFailuresWaits() {
        const QString good = archive(QStringLiteral("good.zip"));
        const QString bad = file(QStringLiteral("bad.zip"), "garbage");
        const QString later = archive(QStringLiteral("later.7z"));
        m_model->setOutputDirectory(path(QStringLiteral("chosen")));
        QDir().mkpath(path(QStringLiteral("chosen")));
        m_model->addFiles({good, bad}, true);
        m_model->start();
        m_model->handleFinderAction({later}, FinderAction::Extract);
        QCOMPARE(m_model->queuedFinderRequests().size(), 1);
        waitIdle();
        // Anything the batch's end left for later has run: the request still waits.
        QVERIFY(workersEnded());
        QCOMPARE(m_model->queuedFinderRequests().size(), 1);
        QVERIFY(m_model->canProcessFinderRequest());

        m_model->processNextFinderRequest();
        QCOMPARE(m_model->mode(), WorkMode::Extract);
        QVERIFY(m_model->isBusy());
        waitIdle();
        // Taken requests unpack next to their archives, whatever folder was chosen before.
        QVERIFY(QFileInfo(path(QStringLiteral("later 已解压/inside.txt"))).isFile());
        QCOMPARE(m_model->status(), QStringLiteral("解压完成 · 1 个压缩包，原文件已保留"));
    }

    void anExtractRequestWithANonArchiveShowsTheErrorAndWaits() {
        m_model->handleFinderAction(
            {archive(QStringLiteral("a.zip")), file(QStringLiteral("n.txt"), "n")},
            FinderAction::Extract);
        QVERIFY(!m_model->isBusy());
        QVERIFY(m_model->inputs().isEmpty());
        QVERIFY(m_model->errorMessage());
    }
};

QTEST_GUILESS_MAIN(TestFinderRequests)
#include "tst_finderrequests.moc"
