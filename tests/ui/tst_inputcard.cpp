/*
 * Checks the input card: the empty drop zone, the file list's height and dividers, removing rows
 * by button and by keys, which drops are taken, how the card's controls behave during a job, and
 * that a large selection adds no widgets. Each test builds a WindowHarness, fills its model with
 * files it creates, then inspects widgets found by object name, grabbed pixels, or counts of paint
 * and geometry events from RepaintCounter. Pixel checks compare against VarnholtColor::line()
 * within the near() tolerance, and tests that run a job wait for it to end before the harness
 * goes.
 */
#include "WindowHarness.h"
#include "ui/cards/ViewFlags.h"
#include "ui/controls/BorderlessButton.h"
#include "ui/controls/StyledButton.h"
#include "ui/lists/InputListModel.h"
#include "ui/lists/InputRowDelegate.h"
#include "ui/theme/VarnholtColor.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>

using namespace vondle;

namespace {

// Each of red, green and blue may differ by at most the tolerance; alpha is not compared. With 4,
// (10,10,10) and (14,6,10) are near, (15,10,10) and (10,10,10) are not.
bool near(const QColor& a, const QColor& b, int tolerance = 4) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Counts what a widget tree repaints or lays out again while it is watched.
class RepaintCounter final : public QObject {
public:
    // Filters are put on the root and on the children that exist now; widgets created later are
    // not watched.
    explicit RepaintCounter(QWidget& root) {
        root.installEventFilter(this);
        for (QWidget* child : root.findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    int paints = 0;
    int geometryChanges = 0;
    bool watching = false;

protected:
    // Counts only while watching is set and passes every event on, so the watched widgets behave
    // as before.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watching && event->type() == QEvent::Paint)
            ++paints;
        if (watching && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
            ++geometryChanges;
        return QObject::eventFilter(watched, event);
    }
};

// The caller owns the returned data; the tests keep it in a unique_ptr for as long as the events
// built on it are used.
QMimeData* mimeWith(const QList<QUrl>& urls) {
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

} // namespace

class TestInputCard final : public QObject {
    Q_OBJECT

    static QListView* list(const WindowHarness& harness) {
        return harness.find<QListView>(QStringLiteral("inputList"));
    }
    static QString subtitle(const WindowHarness& harness) {
        return harness.find<QLabel>(QStringLiteral("inputSubtitle"))->text();
    }
    static QStringList files(const WindowHarness& harness, int count) {
        // Creates count files named file-0.txt, file-1.txt and so on, in that order.
        QStringList made;
        for (int i = 0; i < count; ++i)
            made << harness.file(QStringLiteral("file-%1.txt").arg(i));
        return made;
    }

private Q_SLOTS:
    void emptyBodyInvitesADrop() {
        WindowHarness harness;
        // With nothing added, the drop zone shows and the list body is hidden.
        QVERIFY(harness.find<QWidget>(QStringLiteral("dropZone"))->isVisible());
        QVERIFY(!harness.find<QWidget>(QStringLiteral("inputListBody"))->isVisible());
        QCOMPARE(subtitle(harness), QStringLiteral("拖到这里，或从文件管理器选择。"));
        QCOMPARE(harness.find<QWidget>(QStringLiteral("dropZone"))->accessibleName(),
                 QStringLiteral("文件拖放区域"));
        auto* add = harness.find<StyledButton>(QStringLiteral("addFilesButton"));
        QCOMPARE(add->accessibleName(), QStringLiteral("选择文件，快捷键 Ctrl O"));
        // The choose button shows its shortcut as trailing text.
        QCOMPARE(harness.find<StyledButton>(QStringLiteral("chooseFilesButton"))->trailingText(),
                 QStringLiteral("Ctrl+O"));
    }

    // The list is as high as its rows, up to five; a divider follows every row but the last.
    void listBodyGrowsToFiveRows_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("height");
        // Rows are 53 pixels high: one row is 53, two are 106, and six are capped at five rows, 5
        // × 53 = 265.
        QTest::newRow("one") << 1 << 53;
        QTest::newRow("two") << 2 << 106;
        QTest::newRow("six") << 6 << 265;
    }
    void listBodyGrowsToFiveRows() {
        QFETCH(int, count);
        QFETCH(int, height);
        WindowHarness harness;
        harness.model->addFiles(files(harness, count), false);
        QVERIFY(!harness.find<QWidget>(QStringLiteral("dropZone"))->isVisible());
        QListView* view = list(harness);
        QTRY_COMPARE(view->height(), height);
        QCOMPARE(view->model()->rowCount(), count);
        QTRY_COMPARE(subtitle(harness), harness.model->selection().summary());
        // The scroll bar shows only once there are more rows than the five that fit.
        QCOMPARE(view->verticalScrollBar()->isVisible(), count > 5);

        view->scrollToBottom();
        const QImage image = view->viewport()->grab().toImage();
        const int shownRows = std::min(count, 5);
        int dividers = 0;
        // Counts pixel rows of the middle column in the divider colour, which assumes one-pixel
        // dividers: six rows show five, so four dividers.
        for (int y = 0; y < image.height(); ++y)
            dividers += near(image.pixelColor(image.width() / 2, y), VarnholtColor::line());
        // Scrolled to the end, the last row is at the bottom without a divider under it.
        QCOMPARE(dividers, shownRows - 1);
        // The bottom pixel row is the last row's and has no divider.
        QVERIFY(
            !near(image.pixelColor(image.width() / 2, image.height() - 1), VarnholtColor::line()));
    }

    void rowsShowFoldersAndFilesAndRemove() {
        WindowHarness harness;
        const QString folder = harness.folder(QStringLiteral("素材"));
        const QString file = harness.file(QStringLiteral("报告.pdf"));
        harness.model->addFiles({folder, file}, false);
        QListView* view = list(harness);
        QAbstractItemModel* rows = view->model();
        QCOMPARE(rows->index(0, 0).data().toString(), QStringLiteral("素材"));
        // IsDirectoryRole marks the folder row and not the file row.
        QVERIFY(rows->index(0, 0).data(InputListModel::IsDirectoryRole).toBool());
        QVERIFY(!rows->index(1, 0).data(InputListModel::IsDirectoryRole).toBool());
        // The row's accessible description names the remove action and the item.
        QCOMPARE(rows->index(1, 0).data(Qt::AccessibleDescriptionRole).toString(),
                 QStringLiteral("移除 报告.pdf"));

        const QRect second = view->visualRect(rows->index(1, 0));
        // Clicks the centre of the remove button the delegate draws in the second row.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          static_cast<InputRowDelegate*>(view->itemDelegate())
                              ->removeButtonRect(second)
                              .center());
        // Only the folder is left.
        QCOMPARE(harness.model->selection().inputs(), QStringList{folder});
    }

    void dropsTakeLocalFilesOnly() {
        WindowHarness harness;
        QWidget* card = harness.find<QWidget>(QStringLiteral("inputCard"));
        const QPoint middle = card->rect().center();
        const QString first = harness.file(QStringLiteral("a.txt"));
        const QString second = harness.folder(QStringLiteral("b"));

        // Only a web link: the drag is refused and nothing changes.
        std::unique_ptr<QMimeData> web(
            mimeWith({QUrl(QStringLiteral("https://example.com/x.zip"))}));
        // A drag with only a web link is refused on enter.
        QDragEnterEvent refusedEnter(middle, Qt::CopyAction, web.get(), Qt::LeftButton, {});
        QApplication::sendEvent(card, &refusedEnter);
        QVERIFY(!refusedEnter.isAccepted());
        // Sending the drop anyway is refused too.
        QDropEvent refusedDrop(middle, Qt::CopyAction, web.get(), Qt::LeftButton, {});
        QApplication::sendEvent(card, &refusedDrop);
        QVERIFY(!refusedDrop.isAccepted());
        // A drop's files reach the selection through this thread's queue: nothing is on it.
        QCoreApplication::sendPostedEvents();
        QVERIFY(harness.model->selection().inputs().isEmpty());
        // The status line is still the ready text, so the refused drop left no message.
        QCOMPARE(harness.model->statusLine().text(), QStringLiteral("准备就绪"));

        // Files and a web link: the hover shows, the drop takes the files.
        std::unique_ptr<QMimeData> mixed(
            mimeWith({QUrl::fromLocalFile(first), QUrl(QStringLiteral("https://example.com/")),
                      QUrl::fromLocalFile(second)}));
        // A dialog over the window (the preview, from which rows are dragged) holds the window
        // as it holds clicks: no drop is taken meanwhile.
        {
            // QDialog::open shows it window-modal, and the next line checks it is the active modal
            // widget.
            QDialog over(harness.window.get());
            over.open();
            QCOMPARE(QApplication::activeModalWidget(), &over);
            // While the dialog is up, even a drag with local files is refused and the card is not
            // marked as a target.
            QDragEnterEvent held(middle, Qt::CopyAction, mixed.get(), Qt::LeftButton, {});
            QApplication::sendEvent(card, &held);
            QVERIFY(!held.isAccepted());
            QVERIFY(!harness.content().flags().dropTargeted());
        }
        // The dialog was destroyed at the end of the block, so the same drag is now accepted.
        QDragEnterEvent enter(middle, Qt::CopyAction, mixed.get(), Qt::LeftButton, {});
        QApplication::sendEvent(card, &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(harness.content().flags().dropTargeted());
        QCOMPARE(harness.find<QLabel>(QStringLiteral("dropZoneHeading"))->text(),
                 QStringLiteral("松开以加入文件"));
        // Leaving restores the heading the hover had changed.
        QDragLeaveEvent leave;
        QApplication::sendEvent(card, &leave);
        QCOMPARE(harness.find<QLabel>(QStringLiteral("dropZoneHeading"))->text(),
                 QStringLiteral("把文件拖到这里"));
        // Entered again before dropping, as a real drag would.
        QApplication::sendEvent(card, &enter);
        QDropEvent drop(middle, Qt::CopyAction, mixed.get(), Qt::LeftButton, {});
        QApplication::sendEvent(card, &drop);
        // The drop is accepted and the target mark cleared at once; the files arrive later, in
        // drag order, with the web link left out.
        QVERIFY(drop.isAccepted());
        QVERIFY(!harness.content().flags().dropTargeted());
        QTRY_COMPARE(harness.model->selection().inputs(), (QStringList{first, second}));
    }

    void controlsRestWhileBusyAndCtrlOChooses() {
        WindowHarness harness;
        // The shortcut opens the panel before the key press returns.
        QTest::keyClick(harness.window.get(), Qt::Key_O, Qt::ControlModifier);
        // The panel count rises from zero to one before keyClick returns.
        QCOMPARE(harness.desktop->panels.size(), 1);
        QCOMPARE(harness.desktop->panels.first().title, QStringLiteral("选择要压缩的文件或文件夹"));
        QTest::mouseClick(harness.find<StyledButton>(QStringLiteral("chooseFilesButton")),
                          Qt::LeftButton);
        // The choose button opens a second panel.
        QCOMPARE(harness.desktop->panels.size(), 2);

        // The recreated harness keeps the two panels counted above, as the later check against 2
        // expects.
        harness.recreateWithSlowCompressor();
        harness.model->addFiles({harness.file(QStringLiteral("a.txt"))}, false);
        auto* add = harness.find<StyledButton>(QStringLiteral("addFilesButton"));
        auto* clear = harness.find<BorderlessButton>(QStringLiteral("clearFilesButton"));
        QVERIFY(add->isEnabled() && clear->isEnabled());
        // Starting the job turns the add, clear and choose buttons off.
        harness.model->start();
        QVERIFY(!add->isEnabled());
        QVERIFY(!clear->isEnabled());
        QVERIFY(!harness.find<StyledButton>(QStringLiteral("chooseFilesButton"))->isEnabled());
        // Ctrl+O while busy; posted events are flushed so a queued opening would have shown in the
        // count.
        QTest::keyClick(harness.window.get(), Qt::Key_O, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(harness.desktop->panels.size(), 2);
        // Clicking the disabled clear button leaves the one input in place.
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(harness.model->selection().inputs().size(), 1);
        harness.model->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!harness.model->job().isBusy(), 20000);
        QVERIFY(add->isEnabled());
        // After the job ends the clear button works again.
        QTest::mouseClick(clear, Qt::LeftButton);
        QVERIFY(harness.model->selection().inputs().isEmpty());
    }

    // The input card shows only the inputs, and they do not change while a job runs: between two
    // of the job's progress ticks nothing in it is painted or moved again (the progress bar beside
    // it is), and the row the user selected stays selected.
    void inputCardStaysStillWhileAJobRuns() {
        WindowHarness harness;
        // For the a command the script prints progress from 10 % to 90 % every 0.3 seconds, about
        // 2.7 seconds, then hands every command with its arguments to the bundled 7zz.
        const QString steps = test::writeScript(
            harness.path(QStringLiteral("stepping-7zz")),
            QStringLiteral("case \"$1\" in a) for p in 10 20 30 40 50 60 70 80 90; do\n"
                           "  printf ' %s%% 1 + item\\r' \"$p\"; sleep 0.3; done ;; esac\n"
                           "exec '%1' \"$@\"")
                .arg(test::bundled7zz()));
        // The script becomes the engine, so each progress line is a tick.
        harness.recreate(steps);
        harness.model->addFiles(
            {harness.file(QStringLiteral("a.txt")), harness.folder(QStringLiteral("素材"))}, false);
        QListView* view = list(harness);
        // The folder row is selected, so the check at the end can see whether ticks reset the
        // selection.
        view->setCurrentIndex(view->model()->index(1, 0));
        QSignalSpy ticks(&harness.model->job(), &JobState::progressChanged);
        // Watches the input card from before the job starts.
        RepaintCounter inputCard(*harness.find<QWidget>(QStringLiteral("inputCard")));
        harness.model->start();
        // Waiting for two ticks lets the start-up repaints pass before watching begins.
        QTRY_VERIFY(ticks.size() >= 2);
        // The bar's counter is made only now; its filters watch the bar and its children from here
        // on.
        RepaintCounter bar(*harness.find<QWidget>(QStringLiteral("busyProgressBar")));
        inputCard.watching = bar.watching = true;
        const qsizetype first = ticks.size();
        // Four more ticks at 0.3 seconds each is about 1.2 seconds watched.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= first + 4, 20000);
        inputCard.watching = bar.watching = false;
        // The job is still running, so the whole watch fell within it.
        QVERIFY(harness.model->job().isBusy());
        QCOMPARE(inputCard.paints, 0);
        QCOMPARE(inputCard.geometryChanges, 0);
        // The bar did repaint, which shows the counters record paints.
        QVERIFY(bar.paints > 0);
        // The user's selection in the list survives the job's ticks.
        QCOMPARE(view->selectionModel()->selectedRows(), {view->model()->index(1, 0)});
        QTRY_VERIFY_WITH_TIMEOUT(!harness.model->job().isBusy(), 20000);
    }

    // The list works as a file manager's: click, Ctrl+click and Shift+click select rows (or the
    // arrows with Shift), Delete and Backspace remove the selected items, and the row that took
    // their place is selected next.
    void deleteRemovesTheSelectedRows_data() {
        // The gesture is a list of steps split on ", ": "click N", "ctrl N" and "shift N" click
        // row N's centre with that modifier; "tab" and "shift down" are key steps.
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<int>>("kept");
        QTest::addColumn<QList<int>>("keptAfterSecond");
        // Removing row 1 leaves 0, 2, 3, 4; item 2 takes row 1 and is selected, so the second
        // Delete removes it, leaving 0, 3, 4.
        QTest::newRow("click, Delete") << QStringLiteral("click 1") << int(Qt::Key_Delete)
                                       << QList<int>{0, 2, 3, 4} << QList<int>{0, 3, 4};
        // Rows 1 and 3 go, leaving 0, 2, 4; item 2 then sits in row 1 and goes next, leaving 0, 4.
        QTest::newRow("Ctrl+click, Backspace")
            << QStringLiteral("click 1, ctrl 3") << int(Qt::Key_Backspace) << QList<int>{0, 2, 4}
            << QList<int>{0, 4};
        // Rows 2 to 4 go, leaving 0, 1; item 1 is selected next and the second Delete leaves 0.
        QTest::newRow("Shift+click, Delete")
            << QStringLiteral("click 2, shift 4") << int(Qt::Key_Delete) << QList<int>{0, 1}
            << QList<int>{0};
        // Tab lands on row 0 and Shift+Down adds row 1, leaving 2, 3, 4; item 2 is selected next,
        // leaving 3, 4.
        QTest::newRow("Tab in, Shift+Down, Delete")
            << QStringLiteral("tab, shift down") << int(Qt::Key_Delete) << QList<int>{2, 3, 4}
            << QList<int>{3, 4};
    }
    void deleteRemovesTheSelectedRows() {
        QFETCH(QString, gesture);
        QFETCH(int, key);
        QFETCH(QList<int>, kept);
        QFETCH(QList<int>, keptAfterSecond);
        WindowHarness harness;
        const QStringList items = files(harness, 5);
        harness.model->addFiles(items, false);
        QListView* view = list(harness);
        const auto rowCentre = [&](int row) {
            return view->visualRect(view->model()->index(row, 0)).center();
        };
        for (const QString& step : gesture.split(QStringLiteral(", "))) {
            const QStringList words = step.split(QLatin1Char(' '));
            if (words[0] == QStringLiteral("tab")) {
                // Focus goes to the add button first, so one Tab must move it into the list.
                harness.find<QWidget>(QStringLiteral("addFilesButton"))
                    ->setFocus(Qt::TabFocusReason);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QVERIFY(view->hasFocus());
            } else if (words[0] == QStringLiteral("shift") && words[1] == QStringLiteral("down")) {
                QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
            } else {
                // The first word picks the modifier; plain "click" clicks without one.
                const Qt::KeyboardModifiers modifiers =
                    words[0] == QStringLiteral("ctrl")    ? Qt::ControlModifier
                    : words[0] == QStringLiteral("shift") ? Qt::ShiftModifier
                                                          : Qt::NoModifier;
                QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                                  rowCentre(words[1].toInt()));
            }
        }
        // Turns kept row numbers into the paths first added, for comparison with the selection's
        // inputs.
        const auto remaining = [&](const QList<int>& rows) {
            QStringList paths;
            for (const int row : rows)
                paths << items[row];
            return paths;
        };
        QTest::keyClick(view, Qt::Key(key));
        QCOMPARE(harness.model->selection().inputs(), remaining(kept));
        // After a deletion exactly one row, the one that took their place, is selected.
        QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
        QTest::keyClick(view, Qt::Key(key));
        QCOMPARE(harness.model->selection().inputs(), remaining(keptAfterSecond));
    }

    // Rows scrolled to the list's edge stay inside its rounded corners.
    void scrolledRowsKeepOutOfTheCorners() {
        WindowHarness harness;
        harness.model->addFiles(files(harness, 6), false);
        QListView* view = list(harness);
        QTRY_COMPARE(view->height(), 265);
        QWidget* box = view->parentWidget();
        // The first row's divider one pixel below the top edge, across the corners.
        view->verticalScrollBar()->setValue(51);
        // The image is filled with magenta first, so any pixel the box does not paint keeps it.
        QImage image(box->size(), QImage::Format_ARGB32_Premultiplied);
        const QColor behind(255, 0, 255);
        image.fill(behind);
        // Renders the box and its children without its background.
        box->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // In the middle the divider shows at y 1.
        QVERIFY(near(image.pixelColor(box->width() / 2, 1), VarnholtColor::line()));
        // At both top corners, inside the rounding, the divider is clipped and magenta is left.
        for (const QPoint corner : {QPoint(1, 1), QPoint(box->width() - 2, 1)})
            QVERIFY2(image.pixelColor(corner) == behind,
                     qPrintable(image.pixelColor(corner).name()));
    }

    // A selection of thirty thousand items is a list over a model, not thirty thousand widgets.
    void largeSelectionStaysAList() {
        WindowHarness harness;
        QStringList many;
        const QString folder = harness.folder(QStringLiteral("many"));
        // Thirty thousand paths in one folder, each then created empty by opening it for writing.
        for (int i = 0; i < 30000; ++i)
            many << folder + QStringLiteral("/f%1").arg(i);
        for (const QString& path : std::as_const(many))
            QFile(path).open(QIODevice::WriteOnly);
        // The window's widget count before adding, for the check that adding creates no widgets.
        const int widgetsBefore = static_cast<int>(harness.window->findChildren<QWidget*>().size());
        harness.model->addFiles(many, false);
        QCOMPARE(list(harness)->model()->rowCount(), 30000);
        // The height is already capped at five rows right after adding, without waiting.
        QCOMPARE(list(harness)->height(), 265);
        QCOMPARE(harness.window->findChildren<QWidget*>().size(), widgetsBefore);
    }
};

QTEST_MAIN(TestInputCard)
#include "tst_inputcard.moc"
