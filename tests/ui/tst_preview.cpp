#include "WindowHarness.h"
#include "model/PreviewEntryModel.h"
#include "records/ByteCount.h"
#include "ui/controls/ElidedLabel.h"
#include "ui/controls/StyledButton.h"
#include "ui/dialogs/ArchivePreviewSheet.h"
#include "ui/dialogs/ErrorAlert.h"
#include "ui/dialogs/PasswordDialog.h"
#include "ui/lists/PreviewListView.h"
#include "ui/lists/PreviewRowDelegate.h"
#include "ui/theme/Theme.h"
#include "ui/theme/VarnholtColor.h"

#include <QDirIterator>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QUuid>

using namespace vondle;

namespace {

bool near(const QColor& a, const QColor& b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Pixels of `area` in `image` that are close to `colour`.
int countNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 6) {
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += near(image.pixelColor(x, y), colour, tolerance);
    }
    return count;
}

// Pixels of `area` that are not the paper: whatever was drawn there.
int countInk(const QImage& image, const QRect& area) {
    const QRect inside = area.intersected(image.rect());
    return inside.width() * inside.height() - countNear(image, inside, VarnholtColor::paper(), 3);
}

// The rows of `area` that hold anything but paper, as [first, last] bands of adjacent rows.
QList<std::pair<int, int>> inkedBands(const QImage& image, const QRect& area) {
    QList<std::pair<int, int>> bands;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        if (countInk(image, QRect(area.left(), y, area.width(), 1)) == 0)
            continue;
        if (!bands.isEmpty() && bands.last().second == y - 1)
            bands.last().second = y;
        else
            bands.append({y, y});
    }
    return bands;
}

// The member paths of an archive in the order 7zz lists them.
QStringList listedPaths(const QString& archive) {
    const auto listed = test::run7zz({QStringLiteral("l"), QStringLiteral("-slt"), archive});
    QStringList paths;
    bool members = false;
    for (const QString& line : QString::fromUtf8(listed.output).split(QLatin1Char('\n'))) {
        if (line.trimmed() == QStringLiteral("----------"))
            members = true;
        else if (members && line.startsWith(QStringLiteral("Path = ")))
            paths << line.mid(7);
    }
    return paths;
}

} // namespace

class TestPreview final : public QObject {
    Q_OBJECT

    static ArchivePreviewSheet* sheet(const WindowHarness& harness) {
        return harness.window->previewSheet();
    }

    // A 7z made by the bundled compressor of a folder holding one file and four files, one of
    // 2,500 bytes. The format stores them in an order of its own, neither alphabetical nor the
    // order they were given in.
    static QString mixedArchive(const WindowHarness& harness) {
        harness.file(QStringLiteral("tree/zeta.txt"), QByteArray(2500, 'z'));
        harness.file(QStringLiteral("tree/alpha/inner.txt"), "inner");
        harness.file(QStringLiteral("tree/mid.bin"), QByteArray(10, 'm'));
        harness.file(QStringLiteral("tree/Beta.txt"), "b");
        harness.file(QStringLiteral("tree/apple.bin"), "a");
        const QString archive = harness.path(QStringLiteral("内容.7z"));
        const auto made = test::runProcess(test::bundled7zz(),
                                           {QStringLiteral("a"), QStringLiteral("-y"), archive,
                                            QStringLiteral("zeta.txt"), QStringLiteral("alpha"),
                                            QStringLiteral("mid.bin"), QStringLiteral("Beta.txt"),
                                            QStringLiteral("apple.bin")},
                                           {}, harness.path(QStringLiteral("tree")));
        if (made.exitCode != 0)
            qFatal("cannot make the archive: %s", made.output.constData());
        return archive;
    }

    // The user's runtime folder, where the private copies go, made for one test and restored
    // after it.
    class PrivateRuntime {
    public:
        PrivateRuntime()
            : m_previous(qgetenv("XDG_RUNTIME_DIR")) {
            QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        }
        PrivateRuntime(const PrivateRuntime&) = delete;
        PrivateRuntime& operator=(const PrivateRuntime&) = delete;
        ~PrivateRuntime() { qputenv("XDG_RUNTIME_DIR", m_previous); }

        QString privateFolder() const { return m_dir.filePath(QStringLiteral("vondle-opened")); }
        // Every file and folder below the private folder but the staging folders' lock files.
        QStringList copies() const {
            QStringList found;
            QDirIterator it(privateFolder(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (it.fileInfo().isFile() && it.fileName() != QStringLiteral(".owner"))
                    found << QDir(privateFolder()).relativeFilePath(path);
            }
            found.sort();
            return found;
        }

    private:
        QTemporaryDir m_dir;
        QByteArray m_previous;
    };

    // An archive that holds nothing: the end record of an empty ZIP.
    static QString emptyArchive(const WindowHarness& harness) {
        QByteArray end("PK\x05\x06", 4);
        end.append(18, '\0');
        return harness.file(QStringLiteral("空.zip"), end);
    }

    // Previews `archive` through the model and waits for the sheet.
    static bool preview(WindowHarness& harness, const QString& archive) {
        harness.model->clearFiles();
        harness.model->addFiles({archive}, true);
        harness.model->previewArchive();
        if (!QTest::qWaitFor([&] { return !harness.model->job().isBusy(); }, 20000))
            return false;
        return harness.model->preview().isShowing() &&
               QTest::qWaitFor([&] { return sheet(harness)->isVisible(); }, 5000);
    }

private Q_SLOTS:
    void listingShowsEveryEntryInItsOrder() {
        WindowHarness harness;
        QCOMPARE(harness.find<ElidedLabel>(QStringLiteral("previewTitle"))->text(),
                 QStringLiteral("压缩包内容"));
        QVERIFY(!sheet(harness)->isVisible());

        const QString archive = mixedArchive(harness);
        const QStringList stored = listedPaths(archive);
        QCOMPARE(stored.size(), 6);
        for (const Qt::CaseSensitivity sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
            QStringList sorted = stored;
            sorted.sort(sensitivity);
            QVERIFY2(stored != sorted, "the fixture must not be stored in alphabetical order");
        }

        QVERIFY(preview(harness, archive));
        ArchivePreviewSheet* shown = sheet(harness);
        QCOMPARE(shown->windowModality(), Qt::WindowModal);
        QCOMPARE(shown->parentWidget(), harness.window.get());
        QCOMPARE(harness.find<ElidedLabel>(QStringLiteral("previewTitle"))->text(),
                 QStringLiteral("内容.7z"));
        QCOMPARE(harness.find<QLabel>(QStringLiteral("previewHeading"))->text(),
                 QStringLiteral("内容预览"));
        QVERIFY(!shown->placeholder()->isVisible());
        QListView* list = shown->list();
        QVERIFY(list->isVisible());

        QAbstractItemModel* rows = list->model();
        QCOMPARE(rows->rowCount(), stored.size());
        for (int row = 0; row < rows->rowCount(); ++row)
            QCOMPARE(rows->index(row, 0).data(PreviewEntryModel::PathRole).toString(), stored[row]);
        const int folder = static_cast<int>(stored.indexOf(QStringLiteral("alpha")));
        const int file = static_cast<int>(stored.indexOf(QStringLiteral("zeta.txt")));
        QVERIFY(rows->index(folder, 0).data(PreviewEntryModel::IsDirectoryRole).toBool());
        QVERIFY(rows->index(folder, 0).data(PreviewEntryModel::SizeTextRole).toString().isEmpty());
        QVERIFY(!rows->index(file, 0).data(PreviewEntryModel::IsDirectoryRole).toBool());
        QCOMPARE(rows->index(file, 0).data(PreviewEntryModel::SizeTextRole).toString(),
                 QStringLiteral("3 KB"));

        // What is drawn: a divider under every row, the last included; an orange folder; a muted
        // document with its size at the trailing edge; no size for the folder.
        const QImage image = shown->grab().toImage();
        const QPoint origin = list->viewport()->mapTo(shown, QPoint(0, 0));
        const int width = list->viewport()->width();
        const QRect lastRow = list->visualRect(rows->index(rows->rowCount() - 1, 0));
        int dividers = 0;
        for (int y = 0; y < lastRow.bottom() + 8; ++y)
            dividers += near(image.pixelColor(origin.x() + width * 3 / 5, origin.y() + y),
                             VarnholtColor::line(), 3);
        QCOMPARE(dividers, rows->rowCount());
        QVERIFY(near(image.pixelColor(origin.x() + width * 3 / 5, origin.y() + lastRow.bottom()),
                     VarnholtColor::line(), 3));

        const RowStyle style = RowStyle::preview();
        const auto content = [&](int row) {
            const QRect rect = list->visualRect(rows->index(row, 0)).translated(origin);
            return rect.adjusted(0, 0, 0, -style.divider);
        };
        const auto iconBox = [&](int row) {
            const QRect rect = content(row);
            return QRect(rect.left(), rect.top(), style.iconBox, rect.height());
        };
        const auto trailing = [&](int row) {
            const QRect rect = content(row);
            return QRect(rect.right() - 40, rect.top(), 41, rect.height());
        };
        QVERIFY(countNear(image, iconBox(folder), VarnholtColor::orange()) > 20);
        QCOMPARE(countNear(image, iconBox(file), VarnholtColor::orange(), 40), 0);
        QVERIFY(countInk(image, iconBox(file)) > 10);
        QVERIFY(countNear(image, trailing(file), VarnholtColor::muted(), 40) > 5);
        QCOMPARE(countInk(image, trailing(folder)), 0);
    }

    // Every way of closing the sheet ends the preview and leaves the listing in the model; the
    // next preview opens the sheet again.
    void closingEndsThePreview_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("完成") << QStringLiteral("done");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("title bar") << QStringLiteral("close");
    }
    void closingEndsThePreview() {
        QFETCH(QString, how);
        WindowHarness harness;
        const QString archive = mixedArchive(harness);
        QVERIFY(preview(harness, archive));
        const QList<ArchiveEntry> entries = harness.model->preview().entries();
        QSignalSpy changes(&harness.model->preview(), &PreviewState::showingChanged);

        ArchivePreviewSheet* shown = sheet(harness);
        if (how == QStringLiteral("done")) {
            auto* done = harness.find<StyledButton>(QStringLiteral("previewDoneButton"));
            QCOMPARE(done->accessibleName(), QStringLiteral("完成"));
            QVERIFY(done->shortcut().isEmpty());
            QTest::mouseClick(done, Qt::LeftButton);
        } else if (how == QStringLiteral("escape")) {
            QTest::keyClick(shown, Qt::Key_Escape);
        } else {
            QVERIFY(shown->close());
        }
        QTRY_VERIFY(!shown->isVisible());
        QVERIFY(!harness.model->preview().isShowing());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(harness.model->preview().entries(), entries);
        QCOMPARE(harness.model->preview().title(), QStringLiteral("内容.7z"));

        harness.model->preview().setShowing(true);
        QTRY_VERIFY(shown->isVisible());
        QCOMPARE(shown->list()->model()->rowCount(), entries.size());
    }

    // Typing in the search field narrows the rows and says how many were found, an input
    // method's Chinese included; nothing found shows the placeholder; Escape clears the search
    // first and closes the sheet only then; the next showing starts unfiltered.
    void searchNarrowsTheRows() {
        WindowHarness harness;
        harness.file(QStringLiteral("tree/报告/Photo.JPG"), "p");
        harness.file(QStringLiteral("tree/docs/photo-2.png"), "q");
        harness.file(QStringLiteral("tree/说明.txt"), "r");
        const QString archive = harness.path(QStringLiteral("搜索.zip"));
        QCOMPARE(test::runProcess(test::bundled7zz(),
                                  {QStringLiteral("a"), QStringLiteral("-y"), archive,
                                   QStringLiteral("报告"), QStringLiteral("docs"),
                                   QStringLiteral("说明.txt")},
                                  {}, harness.path(QStringLiteral("tree")))
                     .exitCode,
                 0);
        QVERIFY(preview(harness, archive));
        ArchivePreviewSheet* shown = sheet(harness);
        QLineEdit* search = shown->searchField();
        QAbstractItemModel* rows = shown->list()->model();
        auto* count = harness.find<QLabel>(QStringLiteral("previewCount"));
        const auto paths = [&] {
            QStringList found;
            for (int row = 0; row < rows->rowCount(); ++row)
                found << rows->index(row, 0).data(PreviewEntryModel::PathRole).toString();
            found.sort();
            return found;
        };
        QCOMPARE(count->text(), QStringLiteral("共 5 项"));

        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("PHOTO"));
        QCOMPARE(paths(), (QStringList{QStringLiteral("docs/photo-2.png"),
                                       QStringLiteral("报告/Photo.JPG")}));
        QCOMPARE(count->text(), QStringLiteral("找到 2 项"));

        search->clear();
        QInputMethodEvent composing(QStringLiteral("bao"), {});
        QCoreApplication::sendEvent(search, &composing);
        QInputMethodEvent committed;
        committed.setCommitString(QStringLiteral("报告"));
        QCoreApplication::sendEvent(search, &committed);
        QCOMPARE(paths(), (QStringList{QStringLiteral("报告"), QStringLiteral("报告/Photo.JPG")}));

        QTest::keyClicks(search, QStringLiteral("zz"));
        QCOMPARE(count->text(), QStringLiteral("找到 0 项"));
        QVERIFY(shown->placeholder()->isVisible());
        QCOMPARE(harness.find<QLabel>(QStringLiteral("previewPlaceholderTitle"))->text(),
                 QStringLiteral("没有匹配的内容"));

        QTest::keyClick(search, Qt::Key_Escape);
        QVERIFY(search->text().isEmpty());
        QCOMPARE(rows->rowCount(), 5);
        QVERIFY(shown->isVisible() && harness.model->preview().isShowing());
        QTest::keyClick(search, Qt::Key_Escape);
        QTRY_VERIFY(!shown->isVisible());
        QVERIFY(!harness.model->preview().isShowing());

        search->setText(QStringLiteral("说明"));
        harness.model->preview().setShowing(true);
        QTRY_VERIFY(shown->isVisible());
        QVERIFY(search->text().isEmpty());
        QCOMPARE(rows->rowCount(), 5);
    }

    // An archive whose names are encrypted asks for its password instead of failing: a wrong
    // one says so and asks again, the right one shows the contents (and stays for unpacking);
    // declining ends with the compressor's sentence.
    void encryptedNamesAskForThePassword() {
        WindowHarness harness;
        harness.file(QStringLiteral("secret/机密.txt"), "hidden");
        const QString archive = harness.path(QStringLiteral("加密.7z"));
        QCOMPARE(
            test::runProcess(test::bundled7zz(),
                             {QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-mhe=on"),
                              QStringLiteral("-p口令 123"), archive, QStringLiteral("机密.txt")},
                             {}, harness.path(QStringLiteral("secret")))
                .exitCode,
            0);
        using Ask = PreviewState::PasswordAsk;
        PasswordDialog* dialog = harness.window->passwordDialog();
        auto* refused = harness.find<QLabel>(QStringLiteral("passwordDialogRefused"));
        auto* confirm = harness.find<StyledButton>(QStringLiteral("passwordDialogConfirm"));
        harness.model->addFiles({archive}, true);
        harness.model->previewArchive();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 20000);
        QCOMPARE(harness.model->preview().passwordAsk(), Ask::Missing);
        QVERIFY(harness.find<QLabel>(QStringLiteral("passwordDialogMessage"))
                    ->text()
                    .contains(QStringLiteral("加密.7z")));
        QVERIFY(!refused->isVisible());
        QVERIFY(!harness.model->statusLine().errorMessage());
        QCOMPARE(dialog->field()->echoMode(), QLineEdit::Password);
        QVERIFY(!confirm->isEnabled());

        QTest::keyClicks(dialog->field(), QStringLiteral("wrong"));
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(harness.model->preview().passwordAsk() == Ask::Wrong, 20000);
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(refused->isVisible());
        QVERIFY(dialog->field()->text().isEmpty());
        QVERIFY(!harness.model->preview().isShowing());

        dialog->field()->setText(QStringLiteral("口令 123"));
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(harness.model->preview().isShowing(), 20000);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(harness.model->preview().entries().size(), 1);
        QCOMPARE(harness.model->preview().entries().first().path, QStringLiteral("机密.txt"));
        QCOMPARE(harness.model->settings().password(), QStringLiteral("口令 123"));
        QVERIFY(!harness.model->statusLine().errorMessage());

        harness.model->preview().setShowing(false);
        harness.model->settings().setPassword(QString());
        harness.model->previewArchive();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 20000);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(harness.model->preview().passwordAsk(), Ask::None);
        QCOMPARE(harness.model->statusLine().errorMessage(),
                 std::optional(QStringLiteral("此压缩包需要密码。")));
        QVERIFY(!harness.model->preview().isShowing());
    }

    // Chosen rows (click, Ctrl+click, a folder standing for what is below it) are unpacked
    // alone into a fresh folder beside the archive, through the usual job: the sheet closes, the
    // result is recorded. Ctrl+A then "解压所选" takes everything.
    void chosenRowsAreUnpacked() {
        WindowHarness harness;
        const QString archive = mixedArchive(harness);
        QVERIFY(preview(harness, archive));
        ArchivePreviewSheet* shown = sheet(harness);
        QListView* list = shown->list();
        StyledButton* unpack = shown->unpackButton();
        QVERIFY(!unpack->isEnabled());
        const auto rowOf = [&](const QString& path) {
            QAbstractItemModel* rows = list->model();
            for (int row = 0; row < rows->rowCount(); ++row) {
                if (rows->index(row, 0).data(PreviewEntryModel::PathRole).toString() == path)
                    return rows->index(row, 0);
            }
            return QModelIndex();
        };
        const auto click = [&](const QString& path, Qt::KeyboardModifiers modifiers) {
            const QModelIndex row = rowOf(path);
            QVERIFY(row.isValid());
            list->scrollTo(row);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                              list->visualRect(row).center());
        };
        click(QStringLiteral("zeta.txt"), Qt::NoModifier);
        click(QStringLiteral("alpha"), Qt::ControlModifier);
        click(QStringLiteral("Beta.txt"), Qt::ControlModifier);
        QCOMPARE(shown->chosenMembers().size(), 3);
        QVERIFY(unpack->isEnabled());
        QTest::mouseClick(unpack, Qt::LeftButton);
        QTRY_VERIFY(!shown->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!harness.model->job().isBusy(), 30000);
        QVERIFY(!harness.model->statusLine().errorMessage());
        const QString folder = harness.path(QStringLiteral("内容 已解压"));
        const auto tree = [](const QString& root) {
            QStringList found;
            QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                found << QDir(root).relativeFilePath(it.next());
            found.sort();
            return found;
        };
        QCOMPARE(tree(folder),
                 (QStringList{QStringLiteral("Beta.txt"), QStringLiteral("alpha"),
                              QStringLiteral("alpha/inner.txt"), QStringLiteral("zeta.txt")}));
        QCOMPARE(test::readFile(folder + QStringLiteral("/zeta.txt")), QByteArray(2500, 'z'));
        QCOMPARE(harness.model->history().results().first().outputURL, folder);

        harness.model->preview().setShowing(true);
        QTRY_VERIFY(shown->isVisible());
        list->setFocus();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(shown->chosenMembers().size(), 6);
        QTest::mouseClick(unpack, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!harness.model->job().isBusy(), 30000);
        QCOMPARE(tree(harness.path(QStringLiteral("内容 已解压 (2)"))),
                 tree(harness.path(QStringLiteral("tree"))));
    }

    // A double-click on a file opens a read-only copy of it, unpacked alone into a private folder
    // of the user's, with the desktop's application; on a folder it narrows the search to what
    // is inside. The copies go with the model, and those of a run that was killed go at the next
    // start. A link planted where the private folder belongs is never followed.
    void openingAMemberUsesAPrivateCopy() {
        const PrivateRuntime runtime;
        const QString privateFolder = runtime.privateFolder();
        // What a killed run left: a staging folder whose owner is gone.
        const QString stale = privateFolder + QStringLiteral("/.varnholt-") +
                              QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        test::writeFile(stale + QStringLiteral("/1/old.txt"), "old");
        test::writeFile(stale + QStringLiteral("/.owner"), "");
        QVERIFY(QFile::setPermissions(privateFolder, QFileDevice::ReadOwner |
                                                         QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner));
        {
            WindowHarness harness;
            QVERIFY(!QFileInfo::exists(stale));
            QVERIFY(preview(harness, mixedArchive(harness)));
            ArchivePreviewSheet* shown = sheet(harness);
            QListView* list = shown->list();
            const auto doubleClick = [&](const QString& path) {
                QAbstractItemModel* rows = list->model();
                for (int row = 0; row < rows->rowCount(); ++row) {
                    const QModelIndex index = rows->index(row, 0);
                    if (index.data(PreviewEntryModel::PathRole).toString() != path)
                        continue;
                    list->scrollTo(index);
                    // A real double-click: a click, then the second press.
                    const QPoint at = list->visualRect(index).center();
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                    return true;
                }
                return false;
            };
            QVERIFY(doubleClick(QStringLiteral("alpha/inner.txt")));
            QTRY_COMPARE_WITH_TIMEOUT(harness.desktop->opened.size(), 1, 20000);
            const QString opened = harness.desktop->opened.first();
            QVERIFY2(opened.startsWith(privateFolder + QLatin1Char('/')), qPrintable(opened));
            QVERIFY(opened.endsWith(QStringLiteral("/alpha/inner.txt")));
            QCOMPARE(test::readFile(opened), QByteArray("inner"));
            QCOMPARE(
                QFileInfo(opened).permissions() &
                    (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                QFileDevice::Permissions());
            QVERIFY(shown->isVisible());
            QVERIFY(!QFileInfo::exists(harness.path(QStringLiteral("内容 已解压"))));
            QVERIFY(harness.model->history().results().isEmpty());

            // A desktop with no application for the file says so rather than "已打开".
            harness.desktop->canOpen = false;
            QVERIFY(doubleClick(QStringLiteral("zeta.txt")));
            QTRY_COMPARE_WITH_TIMEOUT(harness.desktop->opened.size(), 2, 20000);
            QCOMPARE(harness.model->statusLine().errorMessage(),
                     std::optional(QStringLiteral("没有可以打开“zeta.txt”的应用程序。")));
            QMessageBox* box = harness.window->errorAlert()->box();
            QTRY_VERIFY(box && box->isVisible());
            QVERIFY(shown->isVisible());
            box->accept();
            QTRY_VERIFY(!harness.model->statusLine().errorMessage());

            QVERIFY(doubleClick(QStringLiteral("alpha")));
            QCOMPARE(shown->searchField()->text(), QStringLiteral("alpha/"));
            QCOMPARE(list->model()->rowCount(), 1);
        }
        // The model has gone, and its copies with it.
        QCOMPARE(
            QDir(privateFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());

        // A link in the private folder's place: the copy is made elsewhere, never through it.
        QVERIFY(QDir(privateFolder).removeRecursively());
        QTemporaryDir target;
        QVERIFY(QFile::link(target.path(), privateFolder));
        WindowHarness harness;
        QVERIFY(preview(harness, mixedArchive(harness)));
        harness.model->preview().openMember(QStringLiteral("zeta.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(harness.desktop->opened.size(), 1, 20000);
        QVERIFY(!harness.desktop->opened.first().startsWith(privateFolder));
        QCOMPARE(
            QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
    }

    // Dragging chosen rows out: the files a drag carries are private copies of the chosen members
    // (a member below a chosen folder goes with the folder), writable so that the dropped copies
    // are too. Copies that were dropped stay until the program ends, since the file manager may
    // still be reading them; a cancelled drag's go at once.
    void draggedMembersArePrivateCopies() {
        const PrivateRuntime runtime;
        WindowHarness harness;
        QVERIFY(preview(harness, mixedArchive(harness)));
        PreviewState& preview = harness.model->preview();
        QSignalSpy offered(&preview, &PreviewState::dragOffered);
        preview.prepareDrag({QStringLiteral("alpha"), QStringLiteral("alpha/inner.txt"),
                             QStringLiteral("zeta.txt")});
        QTRY_COMPARE_WITH_TIMEOUT(offered.size(), 1, 20000);
        const QStringList files = offered.first().first().toStringList();
        QCOMPARE(files.size(), 2);
        for (const QString& file : files)
            QVERIFY2(file.startsWith(runtime.privateFolder() + QLatin1Char('/')), qPrintable(file));
        QVERIFY(files.at(0).endsWith(QStringLiteral("/alpha")));
        QCOMPARE(test::readFile(files.at(0) + QStringLiteral("/inner.txt")), QByteArray("inner"));
        QVERIFY(files.at(1).endsWith(QStringLiteral("/zeta.txt")));
        QVERIFY(QFileInfo(files.at(1)).permissions() & QFileDevice::WriteOwner);
        QVERIFY(!harness.model->job().isBusy());
        QVERIFY(sheet(harness)->isVisible());
        QVERIFY(harness.model->history().results().isEmpty());

        preview.endDrag(true);
        QCOMPARE(runtime.copies().size(), 2);
        preview.prepareDrag({QStringLiteral("Beta.txt")});
        QTRY_COMPARE_WITH_TIMEOUT(offered.size(), 2, 20000);
        QCOMPARE(runtime.copies().size(), 3);
        preview.endDrag(false);
        QCOMPARE(runtime.copies().size(), 2);
        QVERIFY(!QFileInfo::exists(offered.at(1).first().toStringList().first()));
    }

    // A drag given up before its files are ready (the button let go while they are made) ends
    // the making and leaves nothing; the pointer moving meanwhile chooses no other rows.
    void dragGivenUpWhileItsFilesAreMadeLeavesNothing() {
        const PrivateRuntime runtime;
        WindowHarness harness;
        QVERIFY(preview(harness, mixedArchive(harness)));
        PreviewListView* list = sheet(harness)->list();
        QSignalSpy offered(&harness.model->preview(), &PreviewState::dragOffered);
        QSignalSpy ended(&harness.model->preview(), &PreviewState::dragEnded);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        const QPoint from = list->visualRect(list->model()->index(0, 0)).center();
        const QPoint across = list->visualRect(list->model()->index(4, 0)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
        // The first move takes up the drag, one past the start distance begins it.
        QTest::mouseMove(list->viewport(), from + QPoint(0, 1));
        QTest::mouseMove(list->viewport(), across);
        QVERIFY(list->isWaitingForDrag());
        QVERIFY(harness.model->job().isBusy());
        QTest::mouseMove(list->viewport(), from);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, from);
        QVERIFY(!list->isWaitingForDrag());
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().toBool(), false);
        QTRY_VERIFY_WITH_TIMEOUT(!harness.model->job().isBusy(), 20000);
        // Nothing is offered any more: no drag starts after the button went up.
        QCOMPARE(offered.size(), 0);
        QCOMPARE(runtime.copies(), QStringList());
        QCOMPARE(sheet(harness)->chosenMembers().size(), 6);
        QVERIFY(sheet(harness)->isVisible());
    }

    // A member that cannot be opened alone (the TAR inside a gzip stream) says why in the error
    // alert, on top of the open preview and ready for the user.
    void anUnopenableMemberSaysWhyOverThePreview() {
        WindowHarness harness;
        harness.file(QStringLiteral("tar/a.txt"), "a");
        const QString archive = harness.path(QStringLiteral("包.tar.gz"));
        QCOMPARE(test::runProcess(QStringLiteral("tar"),
                                  {QStringLiteral("-czf"), archive, QStringLiteral("-C"),
                                   harness.path(QStringLiteral("tar")), QStringLiteral("a.txt")})
                     .exitCode,
                 0);
        QVERIFY(preview(harness, archive));
        harness.model->preview().openMember(QStringLiteral("a.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(harness.model->statusLine().errorMessage().has_value(), 20000);
        QVERIFY(harness.model->statusLine().errorMessage()->contains(
            QStringLiteral("这种压缩包暂不支持只解压部分内容")));
        QMessageBox* box = harness.window->errorAlert()->box();
        QTRY_VERIFY(box && box->isVisible());
        QVERIFY(sheet(harness)->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), box);
        QVERIFY(harness.desktop->opened.isEmpty());
    }

    // The model ending the preview closes the sheet without the sheet answering back.
    void modelEndingThePreviewClosesTheSheet() {
        WindowHarness harness;
        QVERIFY(preview(harness, mixedArchive(harness)));
        QSignalSpy changes(&harness.model->preview(), &PreviewState::showingChanged);
        harness.model->preview().setShowing(false);
        QTRY_VERIFY(!sheet(harness)->isVisible());
        // Anything the sheet's closing left for later has run.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(changes.count(), 1);
        QVERIFY(!harness.model->preview().isShowing());
        QCOMPARE(harness.model->preview().entries().size(), 6);
    }

    // An archive that holds nothing shows the placeholder and no list; a later listing replaces
    // it.
    void emptyArchiveShowsThePlaceholder() {
        WindowHarness harness;
        QVERIFY(preview(harness, emptyArchive(harness)));
        QCOMPARE(harness.model->statusLine().text(), QStringLiteral("已读取 0 个条目"));
        ArchivePreviewSheet* shown = sheet(harness);
        QVERIFY(shown->placeholder()->isVisible());
        QVERIFY(!shown->list()->isVisible());
        QCOMPARE(harness.find<QLabel>(QStringLiteral("previewPlaceholderTitle"))->text(),
                 QStringLiteral("没有可显示的内容"));
        QCOMPARE(harness.find<ElidedLabel>(QStringLiteral("previewTitle"))->text(),
                 QStringLiteral("空.zip"));
        // Centred in the space under the header.
        const QRect area = shown->placeholder()->geometry();
        const QWidget* title = harness.find<QLabel>(QStringLiteral("previewPlaceholderTitle"));
        const QPoint centre = title->mapTo(shown, title->rect().center());
        QVERIFY(std::abs(centre.x() - area.center().x()) <= 2);
        QVERIFY(centre.y() > area.top() + area.height() / 3);
        QVERIFY(centre.y() < area.bottom() - area.height() / 4);

        QTest::mouseClick(harness.find<StyledButton>(QStringLiteral("previewDoneButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(!shown->isVisible());
        QVERIFY(preview(harness, mixedArchive(harness)));
        QVERIFY(!shown->placeholder()->isVisible());
        QVERIFY(shown->list()->isVisible());
    }

    void sheetNeverShrinksBelowItsMinimum() {
        WindowHarness harness;
        QVERIFY(preview(harness, mixedArchive(harness)));
        ArchivePreviewSheet* shown = sheet(harness);
        QVERIFY(shown->width() >= 520 && shown->height() >= 380);
        shown->resize(300, 200);
        QCOMPARE(shown->size(), QSize(520, 380));
        shown->resize(700, 500);
        QCOMPARE(shown->size(), QSize(700, 500));
        shown->resize(100, 900);
        QCOMPARE(shown->size(), QSize(520, 900));
    }

    // Whatever a stored path holds, its row is one line and the size keeps its place: a path of
    // 4,000 characters, a name with line breaks and control characters, a size of 64 GiB.
    void oddPathsStayOnOneLine_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("size");
        QTest::newRow("4,000 characters")
            << QStringLiteral("很长的文件夹/").repeated(500).left(3990) + QStringLiteral("/尾.txt")
            << qint64(1234);
        QTest::newRow("line breaks") << QStringLiteral("第一行\n第二行\r\n第三行.txt") << qint64(1);
        QTest::newRow("control characters")
            << QStringLiteral("a\tb\x01\x1b[31mc\u2028d\u2029e.bin") << qint64(999);
        QTest::newRow("64 GiB") << QStringLiteral("大文件.img") << (qint64(64) << 30);
        QTest::newRow("all at once")
            << QStringLiteral("x\ny\t").repeated(1400) << (qint64(64) << 30);
    }
    void oddPathsStayOnOneLine() {
        QFETCH(QString, path);
        QFETCH(qint64, size);
        QStandardItemModel rows;
        auto* item = new QStandardItem;
        item->setData(path, PreviewEntryModel::PathRole);
        item->setData(false, PreviewEntryModel::IsDirectoryRole);
        item->setData(formatByteCount(size), PreviewEntryModel::SizeTextRole);
        rows.appendRow(item);
        QListView list;
        QPalette paper = list.palette();
        paper.setColor(QPalette::Base, VarnholtColor::paper());
        list.setPalette(paper);
        list.setFrameShape(QFrame::NoFrame);
        list.setModel(&rows);
        auto* delegate = new PreviewRowDelegate(RowStyle::preview(), &list);
        const RowStyle& style = delegate->style();
        list.setItemDelegate(delegate);
        list.resize(472, 120);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        const QRect row = list.visualRect(rows.index(0, 0));
        QCOMPARE(row.height(), style.height);
        const QImage image = list.viewport()->grab().toImage();
        const QRect content = row.adjusted(0, 0, 0, -style.divider);
        // Nothing but the divider below the row: no second line spilled out of it.
        QCOMPARE(countInk(image, QRect(0, row.bottom() + 1, image.width(), 40)), 0);
        // The text sits in one band, vertically centred in the row.
        const QRect textArea(style.iconBox + style.spacing, content.top(),
                             content.width() - style.iconBox, content.height());
        const auto bands = inkedBands(image, textArea);
        QCOMPARE(bands.size(), 1);
        QVERIFY(bands.first().first > content.top());
        QVERIFY(bands.first().second < content.bottom());

        // The size is there in full, at the trailing edge, with a gap before it.
        const QString sizeText = formatByteCount(size);
        const int sizeWidth = QFontMetrics(style.detailFont).horizontalAdvance(sizeText);
        const QRect sizeBox(content.right() - sizeWidth + 1, content.top(), sizeWidth,
                            content.height());
        QVERIFY(countNear(image, sizeBox, VarnholtColor::muted(), 40) > 3);
        const QRect gap(sizeBox.left() - style.spacing + 1, content.top(), style.spacing - 2,
                        content.height());
        QCOMPARE(countInk(image, gap), 0);

        const int pathWidth = sizeBox.left() - style.spacing - textArea.left();
        const QString shown = delegate->shownPath(path, pathWidth);
        QVERIFY(!shown.contains(QLatin1Char('\n')) && !shown.contains(QLatin1Char('\r')));
        QVERIFY(!shown.contains(QChar(0x2028)) && !shown.contains(QLatin1Char('\t')));
        QVERIFY(QFontMetrics(Theme::font(Theme::TextRole::Body)).horizontalAdvance(shown) <=
                pathWidth);
        if (path.size() > 100)
            QVERIFY(shown.endsWith(QChar(0x2026)));
    }
};

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
