#include "ScriptedDesktop.h"
#include "common/TestSupport.h"
#include "model/AppModel.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vondle;

// What a view refreshed by signals alone relies on: every value it shows announces its changes,
// after the change, on the thread that made it.
class TestAppModelSignals final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::shared_ptr<ScriptedDesktop> m_desktop;
    std::unique_ptr<AppModel> m_model;

    QString file(const QString& name, const QByteArray& contents = "x") {
        const QString path = m_dir.filePath(name);
        test::writeFile(path, contents);
        return path;
    }

private Q_SLOTS:
    void init() {
        QVERIFY(m_dir.isValid());
        m_desktop = std::make_shared<ScriptedDesktop>();
        m_model = std::make_unique<AppModel>(
            test::bundled7zz(), m_dir.filePath(QStringLiteral("h/history.json")), m_desktop);
    }
    void cleanup() {
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->isBusy(), 60000);
        m_model.reset();
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void finderSelectionPendingAnnouncesEveryAssignment() {
        QList<bool> seen;
        connect(m_model.get(), &AppModel::finderSelectionPendingChanged, this,
                [&] { seen << m_model->finderSelectionPending(); });
        const QString a = file(QStringLiteral("a.txt"));
        const QString b = file(QStringLiteral("b.txt"));

        m_model->handleFinderAction({a}, FinderAction::Compress);
        QCOMPARE(seen, (QList<bool>{false, true})); // cleared, then loaded
        seen.clear();
        m_model->clearFiles();
        m_model->clearFiles(); // an equal value is announced too
        QCOMPARE(seen, (QList<bool>{false, false}));

        m_model->handleFinderAction({a}, FinderAction::Compress);
        m_model->addFiles({b}, false);
        seen.clear();
        m_model->removeFile(a);
        QCOMPARE(seen, QList<bool>()); // not the last entry: nothing assigned
        m_model->removeFile(b);
        QCOMPARE(seen, QList<bool>{false});

        m_model->handleFinderAction({a}, FinderAction::Compress);
        seen.clear();
        m_model->start();
        QCOMPARE(seen, QList<bool>{false});
    }
};

QTEST_GUILESS_MAIN(TestAppModelSignals)
#include "tst_appmodelsignals.moc"
