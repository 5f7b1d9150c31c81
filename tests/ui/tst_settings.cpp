/*
 * Drives the settings cards of the window that WindowHarness provides. The tests click, type and
 * emit on widgets found by object name, then check the widgets and the model's settings together.
 * Picking a format clicks its tile, so each change reaches the model the same way a user's click
 * does. Data-driven slots take their rows from a matching _data function, and every slot builds a
 * fresh harness. The last two slots start jobs and wait until the job is no longer busy before
 * they check what the card shows afterwards.
 */
#include "WindowHarness.h"
#include "ui/cards/CompressSettings.h"
#include "ui/cards/ViewFlags.h"
#include "ui/controls/ArchiveNameField.h"
#include "ui/controls/DisclosureGroup.h"
#include "ui/controls/FormatTile.h"
#include "ui/controls/LevelTile.h"
#include "ui/controls/OptionToggle.h"
#include "ui/controls/PaintedButton.h"
#include "ui/controls/StyledButton.h"
#include "ui/controls/ToggleSwitch.h"
#include "ui/controls/VolumeMenu.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

using namespace vondle;

// Each private slot is one Qt Test case. A slot with a _data twin runs once for each row that
// function adds.
class TestSettings final : public QObject {
    Q_OBJECT

    static OptionToggle* passwordToggle(const WindowHarness& harness) {
        return harness.find<OptionToggle>(QStringLiteral("passwordToggle"));
    }
    static OptionToggle* volumeToggle(const WindowHarness& harness) {
        return harness.find<OptionToggle>(QStringLiteral("volumeToggle"));
    }
    // Builds the object name formatTile- plus the format's raw value and sends a left click to
    // that tile, so the model changes through the tile rather than through a settings setter.
    static void chooseFormat(const WindowHarness& harness, ArchiveFormat format) {
        QTest::mouseClick(
            harness.find<FormatTile>(QStringLiteral("formatTile-") + rawValue(format)),
            Qt::LeftButton);
    }
    // Returns the text of the first label under the toggle that would show along with it and
    // starts with the prefix that both not-supported sentences share. An empty string means no
    // such line is showing, which is what rows that keep the feature expect. isVisibleTo makes the
    // answer independent of whether the window itself is on screen.
    static QString unsupportedLine(const OptionToggle* toggle) {
        for (const QLabel* label : toggle->findChildren<QLabel*>()) {
            if (label->isVisibleTo(toggle) &&
                label->text().startsWith(QStringLiteral("此格式不支持")))
                return label->text();
        }
        return {};
    }

private Q_SLOTS:
    // Walks every format. After each click exactly one tile is selected. The level tiles show only
    // for ZIP and 7z, and the level note takes their place for any other format, with its own
    // sentence checked for TAR and TAR.GZ.
    void formatTilesChooseAndShowTheLevelOrASentence() {
        WindowHarness harness;
        for (const ArchiveFormat format : allArchiveFormats) {
            chooseFormat(harness, format);
            QCOMPARE(harness.model->settings().format(), format);
            // Every tile is checked, not only the chosen one, so a tile that stays selected after
            // another is clicked fails here.
            for (const ArchiveFormat other : allArchiveFormats)
                QCOMPARE(harness.find<FormatTile>(QStringLiteral("formatTile-") + rawValue(other))
                             ->isSelected(),
                         other == format);
            auto* note = harness.find<QLabel>(QStringLiteral("levelNote"));
            const bool levels = format == ArchiveFormat::Zip || format == ArchiveFormat::SevenZip;
            // levelTile-5 stands in for the row of level tiles when checking whether they show.
            QCOMPARE(harness.find<LevelTile>(QStringLiteral("levelTile-5"))->isVisible(), levels);
            QCOMPARE(note->isVisible(), !levels);
            if (format == ArchiveFormat::Tar)
                QCOMPARE(note->text(), QStringLiteral("仅打包，不压缩体积。"));
            if (format == ArchiveFormat::TarGzip)
                QCOMPARE(note->text(), QStringLiteral("使用标准 GZIP 压缩。"));
        }
        QCOMPARE(harness.find<FormatTile>(QStringLiteral("formatTile-zip"))->accessibleName(),
                 QStringLiteral("选择 ZIP 格式"));
        QCOMPARE(harness.find<LevelTile>(QStringLiteral("levelTile-9"))->accessibleName(),
                 QStringLiteral("压缩程度极致"));
    }

    // A format that loses password or volume support turns its switch off and clears it.
    void formatChangesKeepOrDropPasswordAndVolumes_data() {
        QTest::addColumn<ArchiveFormat>("from");
        QTest::addColumn<ArchiveFormat>("to");
        QTest::addColumn<bool>("passwordKept");
        QTest::addColumn<bool>("volumesKept");
        QTest::newRow("ZIP to TAR") << ArchiveFormat::Zip << ArchiveFormat::Tar << false << false;
        QTest::newRow("7z to TAR.GZ")
            << ArchiveFormat::SevenZip << ArchiveFormat::TarGzip << false << false;
        QTest::newRow("ZIP to 7z") << ArchiveFormat::Zip << ArchiveFormat::SevenZip << true << true;
    }
    // Under the source format the test turns both switches on, types a password and sees the
    // default volume of 100 MB. It then switches format and checks the model, the flags, the
    // switch states, their enablement and the not-supported lines together. For example, the ZIP
    // to TAR row expects an empty password, a volume size of 0 and both sentences showing.
    void formatChangesKeepOrDropPasswordAndVolumes() {
        QFETCH(ArchiveFormat, from);
        QFETCH(ArchiveFormat, to);
        QFETCH(bool, passwordKept);
        QFETCH(bool, volumesKept);
        WindowHarness harness;
        chooseFormat(harness, from);
        QTest::mouseClick(passwordToggle(harness)->toggle(), Qt::LeftButton);
        QVERIFY(harness.content().flags().passwordEnabled());
        auto* edit = harness.find<QLineEdit>(QStringLiteral("passwordEdit"));
        QVERIFY(edit->isVisible());
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        // keyClicks sends one key event per character, so the model holding s3cret right after
        // shows it follows the field edit by edit.
        QTest::keyClicks(edit, QStringLiteral("s3cret"));
        QCOMPARE(harness.model->settings().password(), QStringLiteral("s3cret"));
        QTest::mouseClick(volumeToggle(harness)->toggle(), Qt::LeftButton);
        QCOMPARE(harness.model->settings().volumeMB(), 100);

        chooseFormat(harness, to);
        QCOMPARE(harness.model->settings().password(),
                 passwordKept ? QStringLiteral("s3cret") : QString());
        QCOMPARE(harness.content().flags().passwordEnabled(), passwordKept);
        QCOMPARE(passwordToggle(harness)->isOn(), passwordKept);
        // A dropped feature also disables its switch, so it cannot be turned back on under that
        // format.
        QCOMPARE(passwordToggle(harness)->toggle()->isEnabled(), passwordKept);
        QCOMPARE(unsupportedLine(passwordToggle(harness)),
                 passwordKept ? QString() : QStringLiteral("此格式不支持密码保护。"));
        QCOMPARE(harness.model->settings().volumeMB(), volumesKept ? 100 : 0);
        QCOMPARE(volumeToggle(harness)->isOn(), volumesKept);
        QCOMPARE(unsupportedLine(volumeToggle(harness)),
                 volumesKept ? QString() : QStringLiteral("此格式不支持分卷压缩。"));
        // The ZIP password warning shows only when a password survives onto ZIP. The ZIP to 7z row
        // therefore expects it hidden even though the password is kept.
        QCOMPARE(harness.find<QWidget>(QStringLiteral("zipPasswordWarning"))->isVisible(),
                 passwordKept && to == ArchiveFormat::Zip);
    }

    // Turning volumes on stores the 100 MB default and shows the menu. Turning them off stores 0
    // and hides the menu again.
    void switchesSetAndClearTheirValues() {
        WindowHarness harness;
        auto* volumes = volumeToggle(harness);
        QTest::mouseClick(volumes->toggle(), Qt::LeftButton);
        QCOMPARE(harness.model->settings().volumeMB(), 100);
        auto* menu = harness.find<VolumeMenu>(QStringLiteral("volumeMenu"));
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->currentText(), QStringLiteral("100 MB"));
        QCOMPARE(menu->accessibleName(), QStringLiteral("分卷大小"));
        // Setting the index from code stands in for a user's pick, so the test emits activated
        // itself. The model's 500 then shows that the card takes the size from that signal.
        menu->setCurrentIndex(menu->findData(500));
        Q_EMIT menu->activated(menu->currentIndex());
        QCOMPARE(harness.model->settings().volumeMB(), 500);
        QTest::mouseClick(volumes->toggle(), Qt::LeftButton);
        QCOMPARE(harness.model->settings().volumeMB(), 0);
        QVERIFY(!menu->isVisible());

        // A ZIP password switched off is gone from the model at once.
        QTest::mouseClick(passwordToggle(harness)->toggle(), Qt::LeftButton);
        QTest::keyClicks(harness.find<QLineEdit>(QStringLiteral("passwordEdit")),
                         QStringLiteral("x"));
        QCOMPARE(harness.model->settings().password(), QStringLiteral("x"));
        QTest::mouseClick(passwordToggle(harness)->toggle(), Qt::LeftButton);
        QCOMPARE(harness.model->settings().password(), QString());
    }

    // A model that already holds a password or volumes shows the switches on.
    void switchesFollowTheModelWhenShown() {
        // The values are put into the model while another mode is shown, and the compress view is
        // shown only afterwards. The switches must therefore read the model when they appear. 10
        // MB differs from the 100 MB default, so the menu text proves the stored value was read.
        WindowHarness harness;
        harness.model->setMode(WorkMode::History);
        harness.model->settings().setPassword(QStringLiteral("kept"));
        harness.model->settings().setVolumeMB(10);
        harness.model->setMode(WorkMode::Compress);
        QVERIFY(passwordToggle(harness)->isOn());
        QVERIFY(harness.content().flags().passwordEnabled());
        QVERIFY(volumeToggle(harness)->isOn());
        QCOMPARE(harness.find<VolumeMenu>(QStringLiteral("volumeMenu"))->currentText(),
                 QStringLiteral("10 MB"));
    }

    // The rows cover a plain name, which gets the hint, and an ending in other letter case, which
    // still counts as present. They also cover the ending of a different format, which does not
    // count: a.zip under 7z still gets .7z.
    void extensionHintHidesWhenTheNameEndsWithIt_data() {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("hint");
        QTest::newRow("plain") << ArchiveFormat::Zip << QStringLiteral("报告")
                               << QStringLiteral(".zip");
        QTest::newRow("capitals") << ArchiveFormat::Zip << QStringLiteral("报告.ZIP") << QString();
        QTest::newRow("tar.gz") << ArchiveFormat::TarGzip << QStringLiteral("a.Tar.Gz")
                                << QString();
        QTest::newRow("other ending")
            << ArchiveFormat::SevenZip << QStringLiteral("a.zip") << QStringLiteral(".7z");
    }
    void extensionHintHidesWhenTheNameEndsWithIt() {
        QFETCH(ArchiveFormat, format);
        QFETCH(QString, typed);
        QFETCH(QString, hint);
        WindowHarness harness;
        chooseFormat(harness, format);
        auto* field = harness.find<ArchiveNameField>(QStringLiteral("archiveNameField"));
        QCOMPARE(field->edit()->text(), QStringLiteral("归档"));
        // Chinese text reaches a field through the input method, as a committed string.
        field->edit()->selectAll();
        // The whole default name was selected just before, so the committed string replaces it
        // instead of being inserted beside it, and the model's name must equal the typed text
        // exactly.
        QInputMethodEvent typing;
        typing.setCommitString(typed);
        QApplication::sendEvent(field->edit(), &typing);
        QCOMPARE(harness.model->settings().archiveName(), typed);
        QCOMPARE(field->hint(), hint);
        QCOMPARE(field->edit()->accessibleName(), QStringLiteral("归档文件名"));
    }

    // levelForSliderValue rounds halves up: 3.5 gives 4, 3.49 gives 3 and 8.5 gives 9. The slider
    // stays hidden until the advanced group opens and starts at level 5. A value of 7 matches none
    // of the tiles 1, 5 and 9, so none of them is selected.
    void sliderSetsTheLevelAndTilesFollow() {
        QCOMPARE(CompressSettings::levelForSliderValue(3.5), 4);
        QCOMPARE(CompressSettings::levelForSliderValue(3.49), 3);
        QCOMPARE(CompressSettings::levelForSliderValue(8.5), 9);
        WindowHarness harness;
        auto* group = harness.find<DisclosureGroup>(QStringLiteral("advancedGroup"));
        auto* slider = harness.find<QSlider>(QStringLiteral("levelSlider"));
        QVERIFY(!slider->isVisible());
        QTest::mouseClick(group->header(), Qt::LeftButton);
        QVERIFY(slider->isVisible());
        QCOMPARE(slider->value(), 5);
        slider->setValue(7);
        QCOMPARE(harness.model->settings().compressionLevel(), 7);
        QCOMPARE(harness.find<QLabel>(QStringLiteral("levelSliderValue"))->text(),
                 QStringLiteral("7"));
        for (const char* level : {"1", "5", "9"})
            QVERIFY(!harness.find<LevelTile>(QStringLiteral("levelTile-") + QLatin1String(level))
                         ->isSelected());
        // Clicking tile 9 moves the slider to 9, so the tiles and the slider drive each other both
        // ways.
        QTest::mouseClick(harness.find<LevelTile>(QStringLiteral("levelTile-9")), Qt::LeftButton);
        QCOMPARE(slider->value(), 9);
        auto* metadata = harness.find<PaintedButton>(QStringLiteral("excludeMetadataCheck"));
        // The metadata check starts checked, and one click clears excludeMacMetadata in the model.
        QVERIFY(metadata->isChecked());
        QTest::mouseClick(metadata, Qt::LeftButton);
        QVERIFY(!harness.model->settings().excludeMacMetadata());
        // TAR has no levels, so the slider hides along with the level tiles.
        chooseFormat(harness, ArchiveFormat::Tar);
        QVERIFY(!slider->isVisible());
    }

    // In extract mode the extract card replaces the compress card. The preview button appears only
    // once an archive is among the inputs. The test button runs a check of the harness archive,
    // which the test waits up to 20 seconds to finish, and the check ends in a status line
    // counting one intact archive.
    void extractSectionOffersPreviewAndTestWithInputs() {
        WindowHarness harness;
        harness.model->setMode(WorkMode::Extract);
        QVERIFY(harness.find<QWidget>(QStringLiteral("extractSettings"))->isVisible());
        QVERIFY(!harness.find<QWidget>(QStringLiteral("compressSettings"))->isVisible());
        auto* preview = harness.find<StyledButton>(QStringLiteral("previewButton"));
        QVERIFY(!preview->isVisible());
        harness.model->addFiles({harness.archive(QStringLiteral("a.zip"))}, false);
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->accessibleName(), QStringLiteral("预览压缩包内容"));
        auto* test = harness.find<StyledButton>(QStringLiteral("testButton"));
        QCOMPARE(test->accessibleName(), QStringLiteral("校验压缩包完整性"));
        QTest::mouseClick(test, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!harness.model->job().isBusy(), 20000);
        QCOMPARE(harness.model->statusLine().text(),
                 QStringLiteral("校验通过 · 1 个压缩包内容完整"));
    }

    // The slow compressor keeps the job busy long enough to see the busy card take the compress
    // card's place. After cancel the test waits up to 20 seconds for the job to stop, then expects
    // the compress card back.
    void busyJobTakesTheCardsPlace() {
        WindowHarness harness;
        harness.recreateWithSlowCompressor();
        harness.model->addFiles({harness.file(QStringLiteral("a.txt"))}, false);
        harness.model->start();
        QVERIFY(harness.find<QWidget>(QStringLiteral("busySettings"))->isVisible());
        QVERIFY(!harness.find<QWidget>(QStringLiteral("compressSettings"))->isVisible());
        harness.model->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!harness.model->job().isBusy(), 20000);
        QVERIFY(harness.find<QWidget>(QStringLiteral("compressSettings"))->isVisible());
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
