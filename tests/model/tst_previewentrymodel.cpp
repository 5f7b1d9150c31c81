/*
 * Checks PreviewEntryModel against a real AppModel and against a bare PreviewState. The rows must
 * mirror the preview's entries one for one, and reset only when a new listing arrives. They expose
 * path, size, size text and folder flag through item roles. A text filter narrows them to matching
 * paths, and entryIndex maps a shown row back to its place in the listing.
 * QAbstractItemModelTester watches every change for broken model rules.
 */
#include "ScriptedDesktop.h"
#include "common/TestSupport.h"
#include "model/AppModel.h"
#include "model/PreviewEntryModel.h"
#include "model/PreviewState.h"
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
        // Each file is 1,500 bytes, so its size text should later come out as "2 KB".
        for (int i = 0; i < files; ++i)
            test::writeFile(path(QStringLiteral("src-%1/box/f%2.txt").arg(name).arg(i)),
                            QByteArray(1500, 'x'));
        // The relative "box" argument makes the archive hold the folder and its files: three files
        // give four entries.
        const auto made = test::runProcess(
            test::bundled7zz(),
            {QStringLiteral("a"), QStringLiteral("-y"), path(name), QStringLiteral("box")}, {},
            path(QStringLiteral("src-") + name));
        if (made.exitCode != 0)
            qFatal("cannot make %s", qPrintable(name));
        return path(name);
    }

    // Returns false only if the job is still busy after 20 seconds. A preview that fails still
    // returns true, and the caller checks the status line.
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
        // The tester fails the running test as soon as the model breaks an item-model rule, such
        // as a row count that disagrees with its signals.
        QAbstractItemModelTester tester(&rows,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Counts modelReset emissions, one per accepted listing.
        QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
        QCOMPARE(rows.rowCount(), 0);

        // Three files give four rows, the folder "box" plus its files, and exactly one reset.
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
                // 1,500 bytes is 1.5 decimal kilobytes, rounded to "2 KB"; a folder gets an empty
                // size text.
                QCOMPARE(entry.size, 1500);
                QCOMPARE(sizeText, QStringLiteral("2 KB"));
            }
        }
        // Row 4 lies past the end and column 1 does not exist, so both give an invalid QVariant.
        QVERIFY(!rows.index(4).data(PreviewEntryModel::PathRole).isValid());
        QVERIFY(!rows.index(0, 1).data(PreviewEntryModel::PathRole).isValid());
        // The list is flat, so no row has children.
        QCOMPARE(rows.rowCount(rows.index(0)), 0);

        // A second listing of one file replaces the first: one more reset and two rows.
        QVERIFY(preview(model, archive(QStringLiteral("one.7z"), 1)));
        QCOMPARE(resets.count(), 2);
        QCOMPARE(rows.rowCount(), 2);

        // The compressor cannot read this file, so the preview ends with an error message.
        test::writeFile(path(QStringLiteral("bad.7z")), "not an archive");
        QVERIFY(preview(model, path(QStringLiteral("bad.7z"))));
        QVERIFY(model.statusLine().errorMessage());
        // The failed preview neither resets the rows nor clears them, so the "one.7z" listing
        // stays on screen.
        QCOMPARE(resets.count(), 2);
        QCOMPARE(rows.rowCount(), 2);
    }

    // A filter keeps the entries whose path holds its text in any case, in the listing's order;
    // typing on narrows among the rows already found, deleting widens again, and a new listing is
    // filtered as it arrives.
    void filterKeepsMatchingPaths_data() {
        QTest::addColumn<QStringList>("typed"); // successive texts of the search field
        QTest::addColumn<QStringList>("expected");
        const QString folder = QStringLiteral("报告");
        const QString photo = QStringLiteral("报告/Photo.JPG");
        const QString other = QStringLiteral("docs/photo-2.png");
        const QString note = QStringLiteral("说明.txt");
        // "photo" matches "Photo.JPG" and "photo-2.png" regardless of case, and they stay in
        // listing order.
        QTest::newRow("any case") << QStringList{QStringLiteral("photo")}
                                  << QStringList{photo, other};
        // An upper-case filter matches a lower-case extension; "docs/photo-2.png" lacks ".jpg".
        QTest::newRow("upper case")
            << QStringList{QStringLiteral("PHOTO.jpg")} << QStringList{photo};
        QTest::newRow("chinese, folder and member")
            << QStringList{QStringLiteral("报告")} << QStringList{folder, photo};
        // The text may span the separator between folder and name.
        QTest::newRow("any part of the path")
            << QStringList{QStringLiteral("s/ph")} << QStringList{other};
        QTest::newRow("no match") << QStringList{QStringLiteral("zzz")} << QStringList{};
        // Each longer text narrows the rows; only "photo-" leaves a single match.
        QTest::newRow("typed on") << QStringList{QStringLiteral("p"), QStringLiteral("ph"),
                                                 QStringLiteral("pho"), QStringLiteral("photo-")}
                                  << QStringList{other};
        // Ending on an empty filter brings back all four entries.
        QTest::newRow("deleted back")
            << QStringList{QStringLiteral("photo-"), QStringLiteral("photo"),
                           QStringLiteral("phot"), QStringLiteral("")}
            << QStringList{folder, photo, other, note};
        QTest::newRow("typed on, in chinese")
            << QStringList{QStringLiteral("说"), QStringLiteral("说明")} << QStringList{note};
    }
    void filterKeepsMatchingPaths() {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, expected);
        PreviewState preview;
        PreviewEntryModel rows(preview);
        QAbstractItemModelTester tester(&rows,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<ArchiveEntry> entries;
        for (const QString& name : {QStringLiteral("报告"), QStringLiteral("报告/Photo.JPG"),
                                    QStringLiteral("docs/photo-2.png"), QStringLiteral("说明.txt")})
            entries.append({name, name, 10, !name.contains(QLatin1Char('.'))});
        preview.show(QStringLiteral("a.zip"), entries);
        const auto shown = [&] {
            QStringList paths;
            for (int row = 0; row < rows.rowCount(); ++row)
                paths << rows.index(row).data(PreviewEntryModel::PathRole).toString();
            return paths;
        };
        // Only the last text decides the result, but every step goes through setFilter so the
        // narrowing path is exercised.
        for (const QString& text : typed)
            rows.setFilter(text);
        QCOMPARE(shown(), expected);
        // entryIndex turns a shown row back into its index in the unfiltered listing.
        for (int row = 0; row < rows.rowCount(); ++row)
            QCOMPARE(entries.at(rows.entryIndex(row)).path, expected.at(row));

        // A new listing under the same filter shows its own matches.
        QList<ArchiveEntry> next = entries;
        // This entry is built to match the last typed text and is put first, so it must head the
        // filtered rows.
        next.prepend({QStringLiteral("new"), QStringLiteral("new/") + typed.last(), 1, false});
        preview.show(QStringLiteral("b.zip"), next);
        QCOMPARE(shown(), QStringList{next.first().path} + expected);
    }
};

QTEST_GUILESS_MAIN(TestPreviewEntryModel)
#include "tst_previewentrymodel.moc"
