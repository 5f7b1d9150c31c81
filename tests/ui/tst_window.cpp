/*
 * Checks the main window as a whole. It covers the window's sizes and layout metrics, how the work
 * area scrolls, the texts and controls that follow the mode, and the alert and badge that follow
 * the model's state. Each slot builds its own WindowHarness and acts either through the model or
 * by clicking widgets found by object name. It then compares those widgets with fixed pixel values
 * and texts. Slots that run a job use the harness's slow compressor, cancel it, and poll until the
 * job is no longer busy.
 */
#include "WindowHarness.h"
#include "ui/cards/BottomActionBar.h"
#include "ui/controls/DisclosureGroup.h"
#include "ui/controls/EngineBadge.h"
#include "ui/controls/ModeButton.h"
#include "ui/controls/OptionToggle.h"
#include "ui/controls/StyledButton.h"
#include "ui/controls/ToggleSwitch.h"
#include "ui/dialogs/ErrorAlert.h"

#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using namespace vondle;

namespace {

// A missing label yields an empty string, so a renamed label fails the compare instead of being
// dereferenced as null.
QString labelText(const WindowHarness& harness, const QString& name) {
    const QLabel* label = harness.find<QLabel>(name);
    return label ? label->text() : QString();
}

} // namespace

// Each private slot is one test, and those with a _data twin run once for each row.
class TestWindow final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowHasItsSizes() {
        WindowHarness harness;
        QCOMPARE(harness.window->windowTitle(), QStringLiteral("vondle"));
        // The menu bar sits inside the window, above the content: the content gets the size.
        QCOMPARE(harness.content().size(), QSize(1180, 820));
        // The window's height is the content's 820 plus whatever height the menu bar has on this
        // platform.
        QCOMPARE(harness.window->height(), 820 + harness.window->menuBar()->height());
        QCOMPARE(harness.find<QWidget>(QStringLiteral("sidebar"))->width(), 205);
        // Made smaller than its minimum, the window's content stays at 980 × 720 (the menu bar
        // sits above it, inside the window).
        harness.window->resize(600, 400);
        QCOMPARE(harness.content().size(), QSize(980, 720));
        QCOMPARE(harness.window->width(), 980);
    }

    // At the default size the compress view of five items shows whole: nothing to scroll, and
    // the result card ends above the action bar.
    void fiveInputsShowWithoutScrolling() {
        WindowHarness harness;
        QStringList inputs;
        for (int i = 0; i < 5; ++i)
            inputs << harness.file(QStringLiteral("报告-%1.pdf").arg(i));
        harness.model->addFiles(inputs, false);
        auto* list = harness.find<QWidget>(QStringLiteral("inputList"));
        // The list height settles only after layout passes, so QTRY_COMPARE polls until it reaches
        // 265, the height expected for five rows.
        QTRY_COMPARE(list->height(), 265);
        auto* scroll = harness.find<QScrollArea>(QStringLiteral("workScroll"));
        QWidget* canvas = scroll->widget();
        // The canvas filling the viewport exactly, together with a bar maximum of 0, means nothing
        // scrolls. On failure the message gives the layout's minimum height against the viewport
        // height, so an overflow shows its size.
        QTRY_COMPARE(canvas->height(), scroll->viewport()->height());
        QVERIFY2(scroll->verticalScrollBar()->maximum() == 0,
                 qPrintable(QStringLiteral("the content is %1 high in a viewport of %2")
                                .arg(canvas->layout()->minimumSize().height())
                                .arg(scroll->viewport()->height())));
        QWidget* results = harness.find<QWidget>(QStringLiteral("resultCard"));
        // mapTo turns the card's top-left corner into viewport coordinates, so containment means
        // the whole card is visible without scrolling.
        const QRect shown =
            QRect(results->mapTo(scroll->viewport(), QPoint(0, 0)), results->size());
        QVERIFY(scroll->viewport()->rect().contains(shown));
    }

    // The work area's content keeps its width when the scroll bar comes: the bar lies over the
    // margin instead of taking room beside the content.
    void scrollBarLeavesTheLayoutInPlace() {
        WindowHarness harness;
        auto* scroll = harness.find<QScrollArea>(QStringLiteral("workScroll"));
        QWidget* workbench = harness.find<QWidget>(QStringLiteral("workbench"));
        auto* bar = harness.find<QScrollBar>(QStringLiteral("overlayScrollBar"));
        // The test starts with nothing to scroll and the overlay bar hidden, and records the
        // workbench geometry to compare with once the bar appears.
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
        QVERIFY(!bar->isVisible());
        const QRect before = workbench->geometry();

        // Every setting open makes the settings card taller than the window.
        harness.model->addFiles({harness.file(QStringLiteral("a.txt"))}, false);
        // click() emits the same clicked signal as a mouse press, so the switches and the group
        // open without any events being delivered.
        harness.find<OptionToggle>(QStringLiteral("passwordToggle"))->toggle()->click();
        harness.find<OptionToggle>(QStringLiteral("volumeToggle"))->toggle()->click();
        harness.find<DisclosureGroup>(QStringLiteral("advancedGroup"))->header()->click();
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(workbench->geometry().x(), before.x());
        QCOMPARE(workbench->width(), before.width());
        // The bar lies right of the content, over the margin.
        QVERIFY(bar->geometry().left() >=
                workbench->mapTo(scroll, QPoint(workbench->width(), 0)).x());
        // It shows the area's position and moves it.
        bar->setValue(bar->maximum());
        QCOMPARE(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
    }

    // Everything that changes with the mode, in one table.
    void textsFollowTheMode_data() {
        // History has no workbench or action bar. Its row leaves the input and button texts empty,
        // and the test returns before it reaches them.
        QTest::addColumn<WorkMode>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("inputTitle");
        QTest::addColumn<QString>("zoneHint");
        QTest::addColumn<QString>("footnote");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<bool>("workbench");
        QTest::newRow("compress") << WorkMode::Compress << QStringLiteral("让文件轻一点")
                                  << QStringLiteral("打包、压缩，轻松收好。")
                                  << QStringLiteral("准备压缩")
                                  << QStringLiteral("文件和文件夹都可以")
                                  << QStringLiteral("支持 ZIP、7z、TAR、TAR.GZ")
                                  << QStringLiteral("开始压缩") << true;
        QTest::newRow("extract") << WorkMode::Extract << QStringLiteral("轻松打开压缩包")
                                 << QStringLiteral("选择压缩包，安全解压到本机。")
                                 << QStringLiteral("准备解压")
                                 << QStringLiteral("支持 ZIP、7z、RAR 等常见格式")
                                 << QStringLiteral("分卷文件请选择第一卷")
                                 << QStringLiteral("开始解压") << true;
        QTest::newRow("history") << WorkMode::History << QStringLiteral("任务记录")
                                 << QStringLiteral("最近完成的任务，随时找回。") << QString()
                                 << QString() << QString() << QString() << false;
    }
    void textsFollowTheMode() {
        QFETCH(WorkMode, mode);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, inputTitle);
        QFETCH(QString, zoneHint);
        QFETCH(QString, footnote);
        QFETCH(QString, primary);
        QFETCH(bool, workbench);
        WindowHarness harness;
        harness.model->setMode(mode);
        QCOMPARE(labelText(harness, QStringLiteral("headerTitle")), title);
        QCOMPARE(labelText(harness, QStringLiteral("headerSubtitle")), subtitle);
        QCOMPARE(harness.find<QWidget>(QStringLiteral("workbench"))->isVisible(), workbench);
        QCOMPARE(harness.find<QWidget>(QStringLiteral("actionBar"))->isVisible(), workbench);
        if (!workbench)
            return;
        QCOMPARE(labelText(harness, QStringLiteral("inputTitle")), inputTitle);
        QCOMPARE(labelText(harness, QStringLiteral("dropZoneHint")), zoneHint);
        QCOMPARE(labelText(harness, QStringLiteral("inputFootnote")), footnote);
        auto* button = harness.find<StyledButton>(QStringLiteral("primaryButton"));
        QCOMPARE(button->text(), primary);
        QCOMPARE(button->accessibleName(), primary);
        // Compress expects archivebox.fill. The only other row with a workbench, extract, expects
        // arrow.down.circle.fill.
        QCOMPARE(button->iconName(), mode == WorkMode::Compress
                                         ? QStringLiteral("archivebox.fill")
                                         : QStringLiteral("arrow.down.circle.fill"));
    }

    // A click on a mode button sets the selection's mode and marks only that button selected.
    // While a job runs, all three buttons are disabled and painted at 0.55 opacity, and a click on
    // history leaves the mode at compress. Once the cancelled job has ended, the buttons paint at
    // full opacity again.
    void modeButtonsSwitchModesAndRestWhileBusy() {
        WindowHarness harness;
        harness.recreateWithSlowCompressor();

        // Builds object names such as modeButton-extract from the mode's Latin-1 name.
        const auto button = [&](const char* mode) {
            return harness.find<ModeButton>(QStringLiteral("modeButton-") +
                                            QString::fromLatin1(mode));
        };
        QTest::mouseClick(button("extract"), Qt::LeftButton);
        QCOMPARE(harness.model->selection().mode(), WorkMode::Extract);
        QVERIFY(button("extract")->isSelected());
        QVERIFY(!button("compress")->isSelected());
        QCOMPARE(button("history")->accessibleName(), QStringLiteral("任务记录"));
        QTest::mouseClick(button("history"), Qt::LeftButton);
        QCOMPARE(harness.model->selection().mode(), WorkMode::History);
        QTest::mouseClick(button("compress"), Qt::LeftButton);
        QCOMPARE(harness.model->selection().mode(), WorkMode::Compress);

        harness.model->addFiles({harness.file(QStringLiteral("a.txt"))}, false);
        harness.model->start();
        QVERIFY(harness.model->job().isBusy());
        for (const char* mode : {"compress", "extract", "history"}) {
            QVERIFY(!button(mode)->isEnabled());
            QCOMPARE(button(mode)->paintOpacity(), 0.55);
        }
        // The selected one keeps its look while it rests.
        QVERIFY(button("compress")->isSelected());
        QTest::mouseClick(button("history"), Qt::LeftButton);
        QCOMPARE(harness.model->selection().mode(), WorkMode::Compress);
        harness.model->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!harness.model->job().isBusy(), 20000);
        QCOMPARE(button("history")->paintOpacity(), 1.0);
    }

    // Below 780 of content height the work area and the cards take their compact metrics.
    void compactLayoutSwitchesAt780() {
        WindowHarness harness;
        QSignalSpy changes(&harness.content(), &ContentView::compactChanged);
        const auto workInset = [&] {
            return harness.find<QWidget>(QStringLiteral("workArea"))
                ->layout()
                ->contentsMargins()
                .left();
        };
        const auto cardInset = [&] {
            return harness.find<QWidget>(QStringLiteral("inputCard"))
                ->layout()
                ->contentsMargins()
                .top();
        };
        // chrome is the height the window adds around the content, so the resizes below give the
        // content exactly 779 and then 780.
        const int chrome = harness.window->height() - harness.content().height();
        harness.window->resize(1180, 779 + chrome);
        QCOMPARE(harness.content().height(), 779);
        QVERIFY(harness.content().isCompact());
        QCOMPARE(workInset(), 22);
        QCOMPARE(cardInset(), 20);
        QCOMPARE(harness.find<QWidget>(QStringLiteral("dropZone"))->minimumHeight(), 224);
        harness.window->resize(1180, 780 + chrome);
        QVERIFY(!harness.content().isCompact());
        QCOMPARE(workInset(), 28);
        QCOMPARE(cardInset(), 24);
        QCOMPARE(harness.find<QWidget>(QStringLiteral("dropZone"))->minimumHeight(), 282);
        QCOMPARE(changes.count(), 2);
    }

    // The alert follows the model's error alone; "知道了" dismisses it once.
    void errorAlertShowsAndDismissesOnce() {
        WindowHarness harness;
        // Clearing the spy after the mode switch drops anything the switch emitted, so the counts
        // below start from zero.
        QSignalSpy errors(&harness.model->statusLine(), &StatusLine::errorMessageChanged);
        harness.model->setMode(WorkMode::Extract);
        errors.clear();
        // In extract mode this plain text file raises exactly one error message.
        harness.model->addFiles({harness.file(QStringLiteral("notes.txt"))}, false);
        QCOMPARE(errors.count(), 1);
        QMessageBox* box = harness.window->errorAlert()->box();
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("无法完成操作"));
        QCOMPARE(box->informativeText(), *harness.model->statusLine().errorMessage());
        // The dismiss button is found by its object name, so its text can be checked separately.
        auto* understood = box->findChild<QPushButton*>(QStringLiteral("errorAlertDismiss"));
        QCOMPARE(understood->text(), QStringLiteral("知道了"));
        QTest::mouseClick(understood, Qt::LeftButton);
        QVERIFY(!harness.model->statusLine().errorMessage());
        QCOMPARE(errors.count(), 2);
        // Gone: the box has been closed and destroyed, with all it does on the way.
        QTRY_VERIFY(!harness.window->errorAlert()->box());
        // Closing and destroying the box emits no further change, so the message was cleared once.
        QCOMPARE(errors.count(), 2);

        // A message the model clears by itself closes the alert without a second dismissal.
        harness.model->addFiles({harness.path(QStringLiteral("notes.txt"))}, false);
        QTRY_VERIFY(harness.window->errorAlert()->box());
        harness.model->dismissError();
        QTRY_VERIFY(!harness.window->errorAlert()->box());
        QCOMPARE(errors.count(), 4);
    }

    // One harness is given a compressor path that does not exist and the other the default. In
    // every mode the badge shows only for the first.
    void engineBadgeShowsInEveryModeWhenMissing() {
        WindowHarness missing(QStringLiteral("/nonexistent/7zz"));
        WindowHarness present;
        for (const WorkMode mode : allWorkModes) {
            missing.model->setMode(mode);
            present.model->setMode(mode);
            auto* badge = missing.find<EngineBadge>(QStringLiteral("engineBadge"));
            QVERIFY(badge->isVisible());
            QCOMPARE(badge->accessibleName(), QStringLiteral("归档引擎不可用"));
            QVERIFY(!present.find<EngineBadge>(QStringLiteral("engineBadge"))->isVisible());
        }
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
