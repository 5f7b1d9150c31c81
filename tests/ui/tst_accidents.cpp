#include "Pointer.h"
#include "WindowHarness.h"
#include "model/HistoryStore.h"
#include "ui/controls/DisclosureGroup.h"
#include "ui/controls/OptionToggle.h"
#include "ui/controls/StyledButton.h"
#include "ui/controls/ToggleSwitch.h"

#include <QAbstractSlider>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>

using namespace vondle;

namespace {

// The compress settings with everything open, so that the work area scrolls and every value
// control shows: the volume menu (100 MB), the level slider (5) and both switches.
void openEverySetting(WindowHarness& harness) {
    harness.model->addFiles({harness.file(QStringLiteral("a.txt"))}, false);
    harness.find<OptionToggle>(QStringLiteral("passwordToggle"))->toggle()->click();
    harness.find<OptionToggle>(QStringLiteral("volumeToggle"))->toggle()->click();
    harness.find<DisclosureGroup>(QStringLiteral("advancedGroup"))->header()->click();
    QTRY_VERIFY(
        harness.find<QScrollArea>(QStringLiteral("workScroll"))->verticalScrollBar()->maximum() >
        0);
}

// What a control shows, as one comparable value.
QVariant valueOf(QWidget* control) {
    if (auto* menu = qobject_cast<QComboBox*>(control))
        return menu->currentText();
    if (auto* slider = qobject_cast<QAbstractSlider*>(control))
        return slider->value();
    if (auto* toggle = qobject_cast<QAbstractButton*>(control))
        return toggle->isChecked();
    return {};
}

} // namespace

class TestAccidents final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The wheel over a value control scrolls the page unless the control has the focus; then
    // it changes the menu and the slider (a switch never turns under the wheel).
    void wheelChangesOnlyFocusedControls_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("turnsWithFocus");
        QTest::newRow("volume menu") << QStringLiteral("volumeMenu") << true;
        QTest::newRow("level slider") << QStringLiteral("levelSlider") << true;
        QTest::newRow("password switch") << QStringLiteral("passwordToggle") << false;
        QTest::newRow("volume switch") << QStringLiteral("volumeToggle") << false;
    }
    void wheelChangesOnlyFocusedControls() {
        QFETCH(QString, control);
        QFETCH(bool, turnsWithFocus);
        WindowHarness harness;
        openEverySetting(harness);
        QWidget* target = harness.find<QWidget>(control);
        if (auto* toggle = qobject_cast<OptionToggle*>(target))
            target = toggle->toggle();
        auto* scroll = harness.find<QScrollArea>(QStringLiteral("workScroll"));
        QScrollBar* position = scroll->verticalScrollBar();
        // The control in view with room to scroll on: the turns go down, or up at the end.
        scroll->ensureWidgetVisible(target, 0, 80);
        const int notches = position->value() < position->maximum() ? 3 : -3;
        const int scrolledFrom = position->value();
        const QVariant before = valueOf(target);
        const qint64 volume = harness.model->settings().volumeMB();
        const qint64 level = harness.model->settings().compressionLevel();
        const QPoint pointer = Pointer::centreIn(*harness.window, *target);

        Pointer::turnWheel(*harness.window, pointer, notches);
        QVERIFY(!target->hasFocus());
        QCOMPARE(valueOf(target), before);
        QCOMPARE(harness.model->settings().volumeMB(), volume);
        QCOMPARE(harness.model->settings().compressionLevel(), level);
        QVERIFY2(position->value() != scrolledFrom, "the work area did not scroll");

        // With the focus (from the keyboard) the turn is meant for the control.
        scroll->ensureWidgetVisible(target, 0, 80);
        target->setFocus(Qt::TabFocusReason);
        QVERIFY(target->hasFocus());
        Pointer::turnWheel(*harness.window, Pointer::centreIn(*harness.window, *target),
                           notches > 0 ? 1 : -1);
        QCOMPARE(valueOf(target) != before, turnsWithFocus);
        if (control == QStringLiteral("volumeMenu"))
            QCOMPARE(harness.model->settings().volumeMB() != volume, turnsWithFocus);
        if (control == QStringLiteral("levelSlider"))
            QCOMPARE(harness.model->settings().compressionLevel() != level, turnsWithFocus);
    }

    // The first click of a double click on "清除历史" clears the history; the button that takes
    // its place, "永久清除", lies under the pointer but ignores the second click, so the
    // history stays restorable. A deliberate click a moment later does press it.
    void doubleClickOnClearKeepsTheHistoryRestorable() {
        WindowHarness harness;
        harness.model->addFiles({harness.file(QStringLiteral("notes.txt"))}, false);
        harness.model->start();
        QTRY_VERIFY_WITH_TIMEOUT(!harness.model->job().isBusy(), 60000);
        const QString history = harness.model->history().location();
        const QList<JobResult> results = harness.model->history().results();
        QCOMPARE(results.size(), 1);
        QTRY_COMPARE(HistoryStore::load(history).value_or(QList<JobResult>()), results);

        auto* card = harness.find<QWidget>(QStringLiteral("resultCard"));
        auto* clear = card->findChild<StyledButton*>(QStringLiteral("clearHistoryButton"));
        auto* forget =
            card->findChild<StyledButton*>(QStringLiteral("permanentlyClearHistoryButton"));
        auto* restore = card->findChild<StyledButton*>(QStringLiteral("restoreHistoryButton"));
        QVERIFY(clear->isVisible() && clear->isEnabled());
        const QPoint pointer = Pointer::centreIn(*harness.window, *clear);

        Pointer::doubleClick(*harness.window, pointer);
        QVERIFY(!clear->isVisible());
        QVERIFY(forget->isVisible());
        QVERIFY(forget->geometry().contains(
            forget->parentWidget()->mapFrom(harness.window.get(), pointer)));
        QCOMPARE(harness.model->history().cleared(), results);
        QVERIFY(restore->isVisible());

        // Restoring brings back the history, on disk too.
        QTRY_VERIFY(restore->acceptsClicks());
        Pointer::click(*harness.window, Pointer::centreIn(*harness.window, *restore));
        QCOMPARE(harness.model->history().results(), results);
        QCOMPARE(HistoryStore::load(history).value_or(QList<JobResult>()), results);

        // Once the interval has passed, each button takes a click as any button does.
        QVERIFY(clear->isVisible());
        QTRY_VERIFY(clear->acceptsClicks());
        Pointer::click(*harness.window, pointer);
        QVERIFY(forget->isVisible());
        QTRY_VERIFY(forget->acceptsClicks());
        Pointer::click(*harness.window, pointer);
        QVERIFY(harness.model->history().cleared().isEmpty());
        QVERIFY(harness.model->history().results().isEmpty());
    }
};

QTEST_MAIN(TestAccidents)
#include "tst_accidents.moc"
