#include "Pointer.h"
#include "WindowHarness.h"
#include "ui/controls/DisclosureGroup.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KeyboardFocus.h"
#include "ui/controls/OptionToggle.h"
#include "ui/controls/ToggleSwitch.h"
#include "ui/theme/Theme.h"
#include "ui/theme/VarnholtColor.h"

#include <QLineEdit>
#include <QListView>
#include <QPainter>

using namespace vondle;

namespace {

// The compress view after one finished job, with five items and every setting open and a
// password typed, so that every control of the window can take the focus.
void openEverything(WindowHarness& harness) {
    harness.model->addFiles({harness.file(QStringLiteral("done.txt"))}, false);
    harness.model->start();
    QTRY_VERIFY_WITH_TIMEOUT(!harness.model->job().isBusy(), 60000);
    harness.model->clearFiles();
    QStringList inputs;
    for (int i = 0; i < 5; ++i)
        inputs << harness.file(QStringLiteral("file-%1.txt").arg(i));
    harness.model->addFiles(inputs, false);
    harness.find<OptionToggle>(QStringLiteral("passwordToggle"))->toggle()->click();
    harness.model->settings().setPassword(QStringLiteral("secret"));
    harness.find<OptionToggle>(QStringLiteral("volumeToggle"))->toggle()->click();
    harness.find<DisclosureGroup>(QStringLiteral("advancedGroup"))->header()->click();
    QTRY_COMPARE(harness.find<QWidget>(QStringLiteral("inputList"))->height(), 265);
}

void pressTab(WindowHarness& harness, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : harness.window.get(), Qt::Key_Tab, modifiers);
}

// The window's picture of the band just outside `control` (or the box it is drawn in), where
// the ring lies.
QImage bandAround(WindowHarness& harness, QWidget& control) {
    QWidget* visual = FocusRing::visualOf(control);
    const int margin = Theme::Focus::margin;
    const QRect area = QRect(visual->mapTo(harness.window.get(), QPoint(0, 0)), visual->size())
                           .adjusted(-margin, -margin, margin, margin);
    QImage picture = harness.window->grab(area).toImage();
    // The control itself is left out: only the band counts.
    QPainter blank(&picture);
    blank.setCompositionMode(QPainter::CompositionMode_Source);
    blank.fillRect(QRect(margin, margin, visual->width(), visual->height()), Qt::transparent);
    return picture;
}

int accentPixels(const QImage& image) {
    const QColor accent = VarnholtColor::orange();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += pixel.alpha() == 255 && std::abs(pixel.red() - accent.red()) < 12 &&
                     std::abs(pixel.green() - accent.green()) < 12 &&
                     std::abs(pixel.blue() - accent.blue()) < 12;
        }
    }
    return count;
}

} // namespace

class TestKeyboard final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Tab visits every control, in reading order (the cards of the leading column, then the
    // settings, then the action bar), and nothing else; each one, reached by the keyboard,
    // draws the accent ring around itself.
    void tabReachesEveryControlWithARing() {
        WindowHarness harness;
        openEverything(harness);
        const QStringList expected = {
            QStringLiteral("modeButton-compress"), QStringLiteral("modeButton-extract"),
            QStringLiteral("modeButton-history"),  QStringLiteral("addFilesButton"),
            QStringLiteral("inputList"),           QStringLiteral("clearFilesButton"),
            QStringLiteral("clearHistoryButton"),  QStringLiteral("revealLatestButton"),
            QStringLiteral("formatTile-zip"),      QStringLiteral("formatTile-sevenZip"),
            QStringLiteral("formatTile-tar"),      QStringLiteral("formatTile-tarGzip"),
            QStringLiteral("archiveNameEdit"),     QStringLiteral("levelTile-1"),
            QStringLiteral("levelTile-5"),         QStringLiteral("levelTile-9"),
            QStringLiteral("passwordSwitch"),      QStringLiteral("passwordEdit"),
            QStringLiteral("volumeSwitch"),        QStringLiteral("volumeMenu"),
            QStringLiteral("advancedHeader"),      QStringLiteral("excludeMetadataCheck"),
            QStringLiteral("levelSlider"),         QStringLiteral("locationButton"),
            QStringLiteral("primaryButton"),
        };
        // From the last control, Tab wraps round to the first.
        harness.find<QWidget>(expected.last())->setFocus(Qt::OtherFocusReason);
        QVERIFY(!KeyboardFocus::ringed());
        pressTab(harness);
        QWidget* first = QApplication::focusWidget();
        QStringList reached;
        for (QWidget* focus = first; focus && reached.size() <= expected.size();) {
            const QString name = focus->objectName();
            reached << name;
            QCOMPARE(KeyboardFocus::ringed(), focus);
            const QImage ringed = bandAround(harness, *focus);
            focus->clearFocus();
            QVERIFY(!KeyboardFocus::ringed());
            const QImage plain = bandAround(harness, *focus);
            QVERIFY2(ringed != plain, qPrintable(name));
            const int frame = 2 * (focus->width() + focus->height());
            QVERIFY2(accentPixels(ringed) - accentPixels(plain) > frame, qPrintable(name));
            focus->setFocus(Qt::OtherFocusReason);
            pressTab(harness);
            focus = QApplication::focusWidget();
            if (focus == first)
                break;
        }
        QCOMPARE(reached, expected);

        // Shift+Tab goes back, ringed too.
        pressTab(harness, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), expected.last());
        QCOMPARE(KeyboardFocus::ringed(), QApplication::focusWidget());
    }

    // When the focused control is disabled (the mode buttons while a job runs), Qt moves the
    // focus on as if Tab had been pressed; no ring appears for that.
    void focusMovedOnByTheProgramShowsNoRing() {
        WindowHarness harness;
        harness.recreateWithSlowCompressor();
        harness.model->addFiles({harness.file(QStringLiteral("a.txt"))}, false);
        auto* mode = harness.find<QWidget>(QStringLiteral("modeButton-compress"));
        mode->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        harness.model->start();
        QVERIFY(!mode->isEnabled());
        // The next control still enabled is the list of chosen items: it neither rings nor
        // selects a row, as it would for a Tab.
        auto* list = harness.find<QListView>(QStringLiteral("inputList"));
        QCOMPARE(QApplication::focusWidget(), list);
        QVERIFY(!KeyboardFocus::ringed());
        QVERIFY(!list->selectionModel()->hasSelection());
        harness.model->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!harness.model->job().isBusy(), 20000);
    }

    // A click that gives the focus draws no ring; the next Tab does.
    void clickFocusShowsNoRing() {
        WindowHarness harness;
        openEverything(harness);
        auto* list = harness.find<QListView>(QStringLiteral("inputList"));
        const QRect firstRow = list->visualRect(list->model()->index(0, 0));
        Pointer::click(*harness.window,
                       list->viewport()->mapTo(harness.window.get(), firstRow.center()));
        QVERIFY(list->hasFocus());
        QVERIFY(!KeyboardFocus::ringed());
        auto* name = harness.find<QLineEdit>(QStringLiteral("archiveNameEdit"));
        Pointer::click(*harness.window, Pointer::centreIn(*harness.window, *name));
        QVERIFY(name->hasFocus());
        QVERIFY(!KeyboardFocus::ringed());
        pressTab(harness);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("levelTile-1"));
        QCOMPARE(KeyboardFocus::ringed(), QApplication::focusWidget());
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
