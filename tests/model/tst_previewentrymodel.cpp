#include "ScriptedDesktop.h"
#include "common/TestSupport.h"
#include "model/AppModel.h"
#include "model/PreviewEntryModel.h"
#include "records/ByteCount.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vondle;

class TestPreviewEntryModel final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A 7z of a folder holding `files` files of 1,500 bytes each, made by the bundled compressor.
    QString archive(const QString& name, int files) const {
        for (int i = 0; i < files; ++i)
            test::writeFile(path(QStringLiteral("src-%1/box/f%2.txt").arg(name).arg(i)),
                            QByteArray(1500, 'x'));
        const auto made = test::runProcess(
            test::bundled7zz(),
            {QStringLiteral("a"), QStringLiteral("-y"), path(name), QStringLiteral("box")}, {},
            path(QStringLiteral("src-") + name));
        if (made.exitCode != 0)
            qFatal("cannot make %s", qPrintable(name));
        return path(name);
    }

    static bool preview(AppModel& model, const QString& archive) {
        model.clearFiles();
        model.addFiles({archive}, true);
        model.previewArchive();
        return QTest::qWaitFor([&] { return !model.job().isBusy(); }, 20000);
    }

private Q_SLOTS:
    // The rows are the listing, row for row; each assignment of the listing resets them, a failed
    // preview leaves them alone.
    void rowsFollowTheListing() {
        AppModel model(test::bundled7zz(), path(QStringLiteral("state/history.json")),
                       std::make_shared<ScriptedDesktop>());
        PreviewEntryModel rows(model.preview());
        QAbstractItemModelTester tester(&rows,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
        QCOMPARE(rows.rowCount(), 0);

        QVERIFY(preview(model, archive(QStringLiteral("three.7z"), 3)));
        QCOMPARE(resets.count(), 1);
        const QList<ArchiveEntry>& entries = model.preview().entries();
        QCOMPARE(rows.rowCount(), 4);
        for (int row = 0; row < rows.rowCount(); ++row) {
            const QModelIndex index = rows.index(row);
            const ArchiveEntry& entry = entries[row];
            QCOMPARE(index.data(PreviewEntryModel::PathRole).toString(), entry.path);
            QCOMPARE(index.data(Qt::DisplayRole).toString(), entry.path);
            QCOMPARE(index.data(PreviewEntryModel::SizeRole).toLongLong(), entry.size);
            QCOMPARE(index.data(PreviewEntryModel::IsDirectoryRole).toBool(), entry.isDirectory);
            const QString sizeText = index.data(PreviewEntryModel::SizeTextRole).toString();
            if (entry.isDirectory) {
                QCOMPARE(entry.path, QStringLiteral("box"));
                QVERIFY(sizeText.isEmpty());
            } else {
                QCOMPARE(entry.size, 1500);
                QCOMPARE(sizeText, QStringLiteral("2 KB"));
            }
        }
        QVERIFY(!rows.index(4).data(PreviewEntryModel::PathRole).isValid());
        QVERIFY(!rows.index(0, 1).data(PreviewEntryModel::PathRole).isValid());
        QCOMPARE(rows.rowCount(rows.index(0)), 0);

        QVERIFY(preview(model, archive(QStringLiteral("one.7z"), 1)));
        QCOMPARE(resets.count(), 2);
        QCOMPARE(rows.rowCount(), 2);

        test::writeFile(path(QStringLiteral("bad.7z")), "not an archive");
        QVERIFY(preview(model, path(QStringLiteral("bad.7z"))));
        QVERIFY(model.statusLine().errorMessage());
        QCOMPARE(resets.count(), 2);
        QCOMPARE(rows.rowCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestPreviewEntryModel)
#include "tst_previewentrymodel.moc"
