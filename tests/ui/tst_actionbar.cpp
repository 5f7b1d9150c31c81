/*
 * Checks the window's bottom action bar through a WindowHarness: the hint and primary button
 * against what the selection lacks, the save-location button, Return as the start key, the busy
 * view while a real compression runs and is cancelled, and the percentage text. Each test builds
 * its own harness, changes the model through its setters, then reads widgets found by object name,
 * so the names used here must match the ones the window gives its widgets. Tests that run a real
 * job wait for its end with QTRY timeouts of up to 30 seconds.
 */
#include "WindowHarness.h"
#include "ui/cards/BottomActionBar.h"
#include "ui/cards/BusySettings.h"
#include "ui/cards/ViewFlags.h"
#include "ui/controls/ElidedLabel.h"
#include "ui/controls/LocationButton.h"
#include "ui/controls/MetricRow.h"
#include "ui/controls/ProgressBar.h"
#include "ui/controls/Spinner.h"
#include "ui/controls/StyledButton.h"

#include <QLabel>

using namespace vondle;

class TestActionBar final : public QObject {
    Q_OBJECT

    static QString hint(const WindowHarness& harness) {
        // The action bar's hint text, looked up by object name; the two helpers are the only
        // places these names appear, so a renamed widget is changed here.
        return harness.find<ElidedLabel>(QStringLiteral("actionHint"))->text();
    }
    static StyledButton* primary(const WindowHarness& harness) {
        return harness.find<StyledButton>(QStringLiteral("primaryButton"));
    }

private Q_SLOTS:
    // The hint names the first thing missing; the button starts only when nothing is.
    void hintAndPrimaryButtonFollowWhatIsMissing_data() {
        // Each row gives the state to set up and the hint and button state expected from it; an
        // empty hint column means no hint is shown.
        QTest::addColumn<WorkMode>("mode");
        QTest::addColumn<bool>("withInput");
        QTest::addColumn<bool>("passwordSwitch");
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("enabled");
        const QString none;
        // With no inputs the file hint wins even though the switch is on and the password empty:
        // only the first missing thing is named.
        QTest::newRow("nothing added") << WorkMode::Compress << false << true << ArchiveFormat::Zip
                                       << none << QStringLiteral("先添加文件") << false;
        // Zip with the password switch on and an empty password: the hint asks for the password
        // and the button stays off.
        QTest::newRow("password missing")
            << WorkMode::Compress << true << true << ArchiveFormat::Zip << none
            << QStringLiteral("请填写密码") << false;
        // A single character is enough for the password; no length rule is expected.
        QTest::newRow("one character typed")
            << WorkMode::Compress << true << true << ArchiveFormat::Zip << QStringLiteral("x")
            << none << true;
        // The rows below need no password: the switch is off, the format takes none, or the mode
        // is extraction, even though the password is empty.
        QTest::newRow("switch off")
            << WorkMode::Compress << true << false << ArchiveFormat::Zip << none << none << true;
        QTest::newRow("format without passwords")
            << WorkMode::Compress << true << true << ArchiveFormat::Tar << none << none << true;
        QTest::newRow("extracting")
            << WorkMode::Extract << true << true << ArchiveFormat::Zip << none << none << true;
    }
    void hintAndPrimaryButtonFollowWhatIsMissing() {
        QFETCH(WorkMode, mode);
        QFETCH(bool, withInput);
        QFETCH(bool, passwordSwitch);
        QFETCH(ArchiveFormat, format);
        QFETCH(QString, password);
        QFETCH(QString, hint);
        QFETCH(bool, enabled);
        WindowHarness harness;
        // The mode is set before adding, so extraction gets an archive as input and compression a
        // plain file.
        harness.model->setMode(mode);
        if (withInput)
            harness.model->addFiles({mode == WorkMode::Extract
                                         ? harness.archive(QStringLiteral("a.zip"))
                                         : harness.file(QStringLiteral("a.txt"))},
                                    false);
        harness.model->settings().setFormat(format);
        // The password switch is read from the view flags, not from the model's settings, so both
        // have to be set for the Zip rows.
        harness.content().flags().setPasswordEnabled(passwordSwitch);
        harness.model->settings().setPassword(password);
        // Qualified because the QFETCH above declares a local QString named hint that hides the
        // static helper.
        QCOMPARE(TestActionBar::hint(harness), hint);
        QCOMPARE(primary(harness)->isEnabled(), enabled);
    }

    void missingEngineKeepsThePrimaryButtonOff() {
        // The harness is given an engine path that does not exist.
        WindowHarness harness(QStringLiteral("/nonexistent/7zz"));
        harness.model->addFiles({harness.file(QStringLiteral("a.txt"))}, false);
        // A missing engine shows no hint, yet the button stays off even with a file added.
        QCOMPARE(hint(harness), QString());
        QVERIFY(!primary(harness)->isEnabled());
        // Return must not start a job either while the button is off.
        QTest::keyClick(harness.window.get(), Qt::Key_Return);
        QVERIFY(!harness.model->job().isBusy());
    }

    void locationButtonShowsTheChosenFolder() {
        WindowHarness harness;
        auto* location = harness.find<LocationButton>(QStringLiteral("locationButton"));
        // With no folder chosen, the button text, tooltip and accessible name all describe the
        // location next to the original files.
        QCOMPARE(location->text(), QStringLiteral("与原文件相同"));
        QCOMPARE(location->toolTip(), QStringLiteral("与原文件相同的位置"));
        QCOMPARE(location->accessibleName(),
                 QStringLiteral("选择保存位置，当前与原文件相同的位置"));
        const QString chosen = harness.folder(
            QStringLiteral("一个名字很长很长很长很长很长很长很长很长很长很长很长的文件夹"));
        harness.desktop->answers << QStringList{chosen};
        QTest::mouseClick(location, Qt::LeftButton);
        QCOMPARE(harness.desktop->panels.last().title, QStringLiteral("选择保存位置"));
        QCOMPARE(location->text(), QFileInfo(chosen).fileName());
        QCOMPARE(location->toolTip(), harness.model->settings().outputLocationText());
        // Too long to fit: shortened in the middle, both ends kept.
        QTRY_COMPARE(location->width(), 280);
        // U+2026 is the ellipsis put in place of the cut middle.
        QVERIFY(location->shownText().contains(QChar(0x2026)));
        QVERIFY(location->shownText().startsWith(QStringLiteral("一个")));
        QVERIFY2(location->shownText().endsWith(QStringLiteral("文件夹")),
                 qPrintable(location->shownText()));
    }

    void returnStartsACompression() {
        WindowHarness harness;
        // A file with a non-ASCII name and five bytes of content, so the archive name below checks
        // that the base name is kept.
        const QString input = harness.file(QStringLiteral("报告.txt"), "hello");
        harness.model->addFiles({input}, false);
        QTest::keyClick(harness.window.get(), Qt::Key_Return);
        // The job is busy right after the key press, so Return starts it within the key event, not
        // later.
        QVERIFY(harness.model->job().isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!harness.model->job().isBusy(), 30000);
        QCOMPARE(harness.model->statusLine().text(), QStringLiteral("压缩完成 · 原文件已保留"));
        // The archive lands beside the input with the same base name and a .zip suffix.
        QVERIFY(QFileInfo::exists(harness.path(QStringLiteral("报告.zip"))));
    }

    // A real job, seen through the progress view: 42 % reported by the compressor, then
    // cancelled.
    void progressViewFollowsARealJob() {
        WindowHarness harness;
        // The slow compressor keeps the job running long enough for the busy view to be inspected
        // and cancelled.
        harness.recreateWithSlowCompressor();
        harness.model->addFiles({harness.file(QStringLiteral("a.txt"), QByteArray(4096, 'a')),
                                 harness.file(QStringLiteral("b.txt"), QByteArray(4096, 'b'))},
                                false);
        auto* busy = harness.find<BusySettings>(QStringLiteral("busySettings"));
        // The busy view is hidden before start and shown as soon as start() returns.
        QVERIFY(!busy->isVisible());
        harness.model->start();
        QVERIFY(busy->isVisible());
        // While busy, the action bar's hint mirrors the status line.
        QCOMPARE(hint(harness), harness.model->statusLine().text());
        QCOMPARE(harness.find<QLabel>(QStringLiteral("busyFileName"))->text(),
                 QStringLiteral("2 个文件或文件夹"));
        // A single job over two inputs shows no position within a batch.
        QVERIFY(!harness.find<QLabel>(QStringLiteral("busyBatchPosition"))->isVisible());

        auto* bar = harness.find<ProgressBar>(QStringLiteral("busyProgressBar"));
        // The bar appears only once progress is reported, hence the wait of up to 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 10000);
        QCOMPARE(bar->fraction(), 0.42);
        QCOMPARE(harness.find<QLabel>(QStringLiteral("busyPercent"))->text(),
                 QStringLiteral("42%"));
        // Once the bar shows, the spinner is hidden.
        QVERIFY(!harness.find<Spinner>(QStringLiteral("busySpinner"))->isVisible());
        auto* bytes = harness.find<QLabel>(QStringLiteral("busyBytes"));
        QVERIFY(bytes->isVisible());
        // The byte line is built by BusySettings::byteLine from the model and reads as done and
        // total joined by " / ".
        QCOMPARE(bytes->text(), BusySettings::byteLine(*harness.model));
        QVERIFY(bytes->text().contains(QStringLiteral(" / ")));
        QCOMPARE(harness.find<MetricRow>(QStringLiteral("busySpeed"))->value(),
                 harness.model->job().speedText());
        // QTRY waits until the elapsed row has counted up to one second.
        QTRY_COMPARE(harness.find<MetricRow>(QStringLiteral("busyElapsed"))->value(),
                     QStringLiteral("1 秒"));

        auto* cancel = harness.find<StyledButton>(QStringLiteral("cancelJobButton"));
        QCOMPARE(cancel->text(), QStringLiteral("取消任务"));
        QCOMPARE(cancel->accessibleName(), QStringLiteral("取消当前任务"));
        // After the click the button shows the cancelling text and turns off at once, before the
        // job has stopped.
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(cancel->text(), QStringLiteral("正在取消…"));
        QVERIFY(!cancel->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!harness.model->job().isBusy(), 20000);
        QVERIFY(!busy->isVisible());
        QCOMPARE(harness.model->statusLine().text(), QStringLiteral("已取消 · 原文件未改动"));
        // A cancelled job leaves no staging folder anywhere below the harness folder.
        QCOMPARE(test::stagingFoldersBelow(harness.dir.path()), QStringList());
    }

    // The percentage is cut, not rounded: 0.999 gives 99 % rather than 100 %, so 100 % is shown
    // only for exactly 1.
    void percentageIsCutNotRounded_data() {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << QStringLiteral("0%");
        QTest::newRow("0.42") << 0.42 << QStringLiteral("42%");
        QTest::newRow("0.999") << 0.999 << QStringLiteral("99%");
        QTest::newRow("1") << 1.0 << QStringLiteral("100%");
    }
    void percentageIsCutNotRounded() {
        QFETCH(double, fraction);
        QFETCH(QString, text);
        QCOMPARE(BusySettings::percentText(fraction), text);
    }
};

QTEST_MAIN(TestActionBar)
#include "tst_actionbar.moc"
