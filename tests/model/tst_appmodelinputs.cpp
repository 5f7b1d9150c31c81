/*
 * Tests AppModel's handling of inputs: what addFiles accepts and stores, when the work mode
 * switches or clears the selection, how ArchiveSettings keeps its options consistent and announces
 * only real changes, how selection sizes are measured in the background, and how file panels and
 * drops reach the model. ModelFixture supplies m_model, m_desktop (a ScriptedDesktop), the
 * temporary folder m_dir and the file() and path() helpers; init and cleanup give each test a
 * fresh model. Drops are simulated by items that answer on threads of their own, so those tests
 * wait for answers posted back to the test thread.
 */
#include "ScriptedDesktop.h"
#include "common/ModelFixture.h"
#include "common/TestSupport.h"
#include "model/AppModel.h"
#include "model/DropItem.h"
#include "model/SizeMeasure.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <QThread>
#include <algorithm>

#include <atomic>
#include <memory>
#include <thread>

using namespace vondle;

namespace {

// A drop item that answers on a thread of its own, as dragged items may; `answered` counts
// the answers whose receiver has returned.
class ThreadedDropItem final : public DropItem {
public:
    // answered is optional; when it is given, it is shared with the test so that the test can wait
    // for every answer.
    ThreadedDropItem(bool offers, std::optional<QString> path,
                     std::shared_ptr<std::atomic<int>> answered = {})
        : m_offers(offers)
        , m_path(std::move(path))
        , m_answered(std::move(answered)) {}
    // When this is false, the model is expected not to use the item at all, as
    // dropsCollectAnswersFromAnyThread checks with ignored.txt.
    bool offersFileURL() const override { return m_offers; }
    void loadFileURL(std::function<void(std::optional<QString>)> answer) const override {
        // Each call starts a detached thread that captures copies of the path and the counter,
        // never the item, so the thread does not depend on the item still existing when it runs.
        std::thread([answer, path = m_path, answered = m_answered] {
            answer(path);
            // The count goes up only after answer has returned, so a waiting test knows that the
            // model's callback has finished.
            if (answered)
                ++*answered;
        }).detach();
    }

private:
    bool m_offers;
    std::optional<QString> m_path;
    std::shared_ptr<std::atomic<int>> m_answered;
};

// Makes a folder the process's working folder for as long as it lives.
class WorkingFolder {
public:
    // Records the current folder before changing it, so that the destructor can restore it.
    explicit WorkingFolder(const QString& path)
        : m_previous(QDir::currentPath()) {
        QDir::setCurrent(path);
    }
    // Copying is deleted, so the previous folder is restored exactly once.
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    ~WorkingFolder() { QDir::setCurrent(m_previous); }

private:
    const QString m_previous;
};

} // namespace

class TestAppModelInputs final : public QObject, private test::ModelFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        // The folder must exist before prepareTest builds the model over it.
        QVERIFY(m_dir.isValid());
        prepareTest();
    }
    void cleanup() { finishTest(); }

    void constructionDefaults() {
        QCOMPARE(m_model->selection().mode(), WorkMode::Compress);
        QCOMPARE(m_model->settings().archiveName(), QStringLiteral("归档"));
        QCOMPARE(m_model->statusLine().text(), QStringLiteral("准备就绪"));
        QCOMPARE(m_model->preview().title(), QStringLiteral("压缩包内容"));
        QVERIFY(m_model->engineAvailable());
        QVERIFY(m_model->history().results().isEmpty());
        QCOMPARE(m_model->selection().summary(), QStringLiteral("支持文件与文件夹"));
        QCOMPARE(m_model->settings().outputLocationText(), QStringLiteral("与原文件相同的位置"));
        QVERIFY(!m_model->canRun());

        // An engine path where no file exists leaves the engine unavailable.
        AppModel missing(m_dir.filePath(QStringLiteral("no-7zz")),
                         m_dir.filePath(QStringLiteral("h.json")));
        QVERIFY(!missing.engineAvailable());
        const QString notExecutable = file(QStringLiteral("plain-7zz"));
        // An existing file that is not executable is not an engine either.
        AppModel plain(notExecutable, m_dir.filePath(QStringLiteral("h.json")));
        QVERIFY(!plain.engineAvailable());
    }

    void isArchiveByNameOnly_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("archive");
        // Matching ignores case (c.RAR, p.Z), takes two-part endings such as .tar.gz, and accepts
        // only the first volume of a split set (.7z.001).
        for (const char* name :
             {"a.zip", "b.7z", "c.RAR", "photo.TAR", "x.tar.gz", "y.tgz", "z.bz2", "w.tbz2", "v.xz",
              "u.txz", "t.cab", "s.iso", "r.arj", "q.lzh", "p.Z", "data.7z.001"})
            QTest::newRow(name) << QString::fromUtf8(name) << true;
        // A trailing slash names a folder's insides: no last component, so no extension.
        for (const char* name :
             {"notes.txt", "zip", "archive.zipx", "folder", "a.7z.002", "b.zip/", "c.7z//"})
            QTest::newRow(name) << QString::fromUtf8(name) << false;
    }
    void isArchiveByNameOnly() {
        QFETCH(QString, name);
        QFETCH(bool, archive);
        // A folder prefix makes the name the last path component, as it is for a real input.
        QCOMPARE(AppModel::isArchive(QStringLiteral("/some/where/") + name), archive);
    }

    // Only archives, added to an empty selection, switch the mode to Extract.
    void addingOnlyArchivesToAnEmptySelectionSwitchesToExtract() {
        const QStringList archives = {file(QStringLiteral("a.zip")), file(QStringLiteral("b.7z")),
                                      file(QStringLiteral("c.tar.gz"))};
        m_model->addFiles(archives, true);
        QCOMPARE(m_model->selection().mode(), WorkMode::Extract);
        QCOMPARE(m_model->selection().inputs(), archives);
        QCOMPARE(m_model->statusLine().text(), QStringLiteral("已添加 3 个项目"));
        // The primary button's title follows the mode.
        QCOMPARE(m_model->selection().primaryTitle(), QStringLiteral("开始解压"));
    }

    void archivesOntoACompressSelectionAreJustAdded() {
        const QString folder = m_dir.filePath(QStringLiteral("素材"));
        QDir().mkpath(folder);
        // The folder comes first, so the selection is a compress selection and the archive name
        // comes from it; an archive added later does not switch the mode.
        m_model->addFiles({folder}, true);
        m_model->addFiles({file(QStringLiteral("a.zip"))}, true);
        QCOMPARE(m_model->selection().mode(), WorkMode::Compress);
        QCOMPARE(m_model->selection().inputs().size(), 2);
        QCOMPARE(m_model->settings().archiveName(), QStringLiteral("素材"));

        // Switching from Compress to Extract clears the inputs.
        m_model->setMode(WorkMode::Extract);
        QVERIFY(m_model->selection().inputs().isEmpty());
        m_model->addFiles({file(QStringLiteral("a.zip")), file(QStringLiteral("notes.txt"))},
                          false);
        // In Extract mode, one non-archive in the batch rejects the whole batch, a.zip included,
        // and shows the error.
        QVERIFY(m_model->selection().inputs().isEmpty());
        QCOMPARE(m_model->statusLine().errorMessage(),
                 std::optional(
                     QStringLiteral("请选择 ZIP、7z、RAR、TAR 等压缩包；分卷文件请选择第一卷。")));
    }

    void mixedDropStaysInCompressMode() {
        // A mixed drop onto an empty selection is not all archives, so the mode stays Compress.
        m_model->addFiles({file(QStringLiteral("a.zip")), file(QStringLiteral("notes.txt"))}, true);
        QCOMPARE(m_model->selection().mode(), WorkMode::Compress);
        QCOMPARE(m_model->selection().inputs().size(), 2);
    }

    void duplicatesAndStandardisedPaths() {
        const QString path = file(QStringLiteral("report.final.pdf"));
        const QString spelledOtherwise =
            m_dir.path() + QStringLiteral("/./sub/../report.final.pdf");
        // The sub folder is made so that the path spelled with "./sub/.." also exists on disk.
        QDir().mkpath(m_dir.filePath(QStringLiteral("sub")));
        m_model->addFiles({path}, false);
        // Both spellings standardise to the path already held, so nothing is added and the status
        // still reads one item added.
        m_model->addFiles({spelledOtherwise, path}, false);
        QCOMPARE(m_model->selection().inputs(), QStringList{path});
        QCOMPARE(m_model->statusLine().text(), QStringLiteral("已添加 1 个项目"));
        // Only the last extension is stripped from "report.final.pdf" to give the archive name.
        QCOMPARE(m_model->settings().archiveName(), QStringLiteral("report.final"));

        m_model->settings().setArchiveName(QStringLiteral("周报"));
        // A name the user has set is not replaced by later additions.
        m_model->addFiles({file(QStringLiteral("other.txt"))}, false);
        QCOMPARE(m_model->settings().archiveName(), QStringLiteral("周报"));
    }

    void missingOrRelativeLocationsChangeNothing() {
        QSignalSpy status(&m_model->statusLine(), &StatusLine::textChanged);
        // A missing path and a relative path are both dropped silently, without a status change.
        m_model->addFiles(
            {m_dir.filePath(QStringLiteral("gone.txt")), QStringLiteral("relative.txt")}, false);
        QVERIFY(m_model->selection().inputs().isEmpty());
        QCOMPARE(status.count(), 0);
    }

    // Callers turn file:// URIs into paths at the edge; the model takes absolute paths only and
    // stores them without a trailing slash, so whether an entry is a folder is the file system's
    // answer, never the spelling's.
    void selectionsHoldCleanAbsolutePaths_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        // %1 is replaced with the temporary folder; an empty stored value means that nothing may
        // be added.
        QTest::newRow("absolute file") << QStringLiteral("%1/a.txt") << QStringLiteral("%1/a.txt");
        QTest::newRow("folder with a trailing slash")
            << QStringLiteral("%1/dir/") << QStringLiteral("%1/dir");
        // "//dir/./sub/../" collapses to "/dir": the doubled slash, the dots and the trailing
        // slash all go.
        QTest::newRow("folder with dots and doubled slashes")
            << QStringLiteral("%1//dir/./sub/../") << QStringLiteral("%1/dir");
        QTest::newRow("relative path") << QStringLiteral("a.txt") << QString();
        QTest::newRow("file URI text") << QStringLiteral("file://%1/a.txt") << QString();
        QTest::newRow("file URI of a folder") << QStringLiteral("file://%1/dir/") << QString();
    }
    void selectionsHoldCleanAbsolutePaths() {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        file(QStringLiteral("a.txt"));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("dir/sub"))));
        const WorkingFolder here(m_dir.path()); // so that "a.txt" exists relative to it
        const QString location = given.arg(m_dir.path());
        // An empty stored value expects an empty selection.
        const QStringList expected =
            stored.isEmpty() ? QStringList() : QStringList{stored.arg(m_dir.path())};
        m_model->addFiles({location}, true);
        QCOMPARE(m_model->selection().inputs(), expected);
    }

    void historyModeSwitchesBackToCompressEvenWhenNothingIsAdded() {
        // Even a batch that adds nothing leaves History mode for Compress.
        m_model->setMode(WorkMode::History);
        m_model->addFiles({m_dir.filePath(QStringLiteral("gone.txt"))}, true);
        QCOMPARE(m_model->selection().mode(), WorkMode::Compress);
    }

    void modeSwitchesClearOnlyBetweenCompressAndExtract() {
        m_model->addFiles({file(QStringLiteral("a.txt"))}, false);
        m_model->settings().setPassword(QStringLiteral("secret"));
        // A trip through History clears nothing; only the move between Compress and Extract does.
        m_model->setMode(WorkMode::History);
        m_model->setMode(WorkMode::Compress);
        QCOMPARE(m_model->selection().inputs().size(), 1);
        QCOMPARE(m_model->settings().password(), QStringLiteral("secret"));

        m_model->setMode(WorkMode::Extract);
        QVERIFY(m_model->selection().inputs().isEmpty());
        // Leaving Compress resets the password, the archive name and the status line as well as
        // the inputs.
        QVERIFY(m_model->settings().password().isEmpty());
        QCOMPARE(m_model->settings().archiveName(), QStringLiteral("归档"));
        QCOMPARE(m_model->statusLine().text(), QStringLiteral("准备就绪"));
    }

    // A view hears of a value that changed, with the value; an assignment of the value already
    // held is not a change.
    void onlyChangesAreAnnounced() {
        QSignalSpy format(&m_model->settings(), &ArchiveSettings::formatChanged);
        QSignalSpy error(&m_model->statusLine(), &StatusLine::errorMessageChanged);
        // Three assignments give one signal: Zip is already the default format here, so only the
        // move to SevenZip is a change, and assigning SevenZip again is not.
        m_model->settings().setFormat(ArchiveFormat::Zip);
        m_model->settings().setFormat(ArchiveFormat::SevenZip);
        m_model->settings().setFormat(ArchiveFormat::SevenZip);
        // With no error showing, dismissing it announces nothing.
        m_model->dismissError();
        QCOMPARE(format.count(), 1);
        QCOMPARE(format.first().first().value<ArchiveFormat>(), ArchiveFormat::SevenZip);
        QCOMPARE(error.count(), 0);

        m_model->setMode(WorkMode::Extract);
        // A non-archive in Extract mode raises the error that the two dismissals then clear.
        m_model->addFiles({file(QStringLiteral("notes.txt"))}, false);
        m_model->dismissError();
        m_model->dismissError();
        QCOMPARE(error.count(), 2); // shown, then dismissed once
        QVERIFY(error.first().first().value<std::optional<QString>>().has_value());
        QCOMPARE(error.last().first().value<std::optional<QString>>(), std::optional<QString>());
    }

    // A format that cannot take a password or volumes drops them before it announces itself, so
    // whoever hears of the new format already sees its options; the others keep them.
    void aFormatKeepsOnlyWhatItCanTake_data() {
        QTest::addColumn<ArchiveFormat>("format");
        // One row for each archive format.
        for (const ArchiveFormat format : allArchiveFormats)
            QTest::addRow("%s", qPrintable(rawValue(format))) << format;
    }
    void aFormatKeepsOnlyWhatItCanTake() {
        QFETCH(ArchiveFormat, format);
        // Coming from a format that keeps both, so that the switch is a change.
        const auto keepsBoth = [](ArchiveFormat other) {
            return supportsPassword(other) && supportsVolumes(other);
        };
        // The starting format must differ from the tested one, so that formatChanged fires, and
        // must keep both options, so that losing either is visible; the QVERIFY requires such a
        // format to exist.
        const auto from =
            std::find_if(allArchiveFormats.begin(), allArchiveFormats.end(),
                         [&](ArchiveFormat other) { return other != format && keepsBoth(other); });
        QVERIFY(from != allArchiveFormats.end());
        m_model->settings().setFormat(*from);
        m_model->settings().setPassword(QStringLiteral("secret"));
        m_model->settings().setVolumeMB(500);
        // Captures the password and volume size at the moment formatChanged is emitted.
        std::optional<std::pair<QString, qint64>> seen;
        connect(&m_model->settings(), &ArchiveSettings::formatChanged, this, [&] {
            seen.emplace(m_model->settings().password(), m_model->settings().volumeMB());
        });
        m_model->settings().setFormat(format);
        QCOMPARE(m_model->settings().format(), format);
        // A password survives only if the format supports passwords; the volume size stays 500 if
        // the format supports volumes, and is otherwise 0.
        const auto kept = std::pair(supportsPassword(format) ? QStringLiteral("secret") : QString(),
                                    supportsVolumes(format) ? qint64(500) : qint64(0));
        QCOMPARE(std::pair(m_model->settings().password(), m_model->settings().volumeMB()), kept);
        // seen equals the settings after the switch, so the options were dropped before the signal
        // was emitted.
        QCOMPARE(seen, std::optional(kept));
    }

    // Turning splitting on takes the default size only when none is set.
    void volumesEnabledKeepsAChosenSize() {
        m_model->settings().setVolumesEnabled(true);
        // With no size set, turning splitting on takes defaultVolumeMB.
        QCOMPARE(m_model->settings().volumeMB(), ArchiveSettings::defaultVolumeMB);
        m_model->settings().setVolumeMB(1024);
        m_model->settings().setVolumesEnabled(true);
        QCOMPARE(m_model->settings().volumeMB(), qint64(1024));
        // Turning splitting off sets the size back to 0.
        m_model->settings().setVolumesEnabled(false);
        QCOMPARE(m_model->settings().volumeMB(), qint64(0));
    }

    // The idle flag follows what the status says, not its words: a notice that happens to read
    // like the ready line is still a notice.
    void statusIsIdleUntilSomethingIsSaid() {
        QVERIFY(m_model->statusLine().isIdle());
        m_model->addFiles({file(QStringLiteral("a.txt"))}, false);
        QVERIFY(!m_model->statusLine().isIdle());
        m_model->clearFiles();
        QVERIFY(m_model->statusLine().isIdle());
        // A notice whose text matches the ready line still leaves the status not idle.
        m_model->showNotice(QStringLiteral("准备就绪"));
        QVERIFY(!m_model->statusLine().isIdle());
        QSignalSpy status(&m_model->statusLine(), &StatusLine::textChanged);
        // Checked inside the handler, so that the idle flag is already true when textChanged is
        // delivered, not set after it.
        connect(&m_model->statusLine(), &StatusLine::textChanged, this,
                [&] { QVERIFY(m_model->statusLine().isIdle()); });
        m_model->clearFiles();
        // Clearing after the notice changes the text once, back to the ready line.
        QCOMPARE(status.count(), 1);
    }

    void removeFileKeepsOrderAndRemeasures() {
        const QString a = file(QStringLiteral("a.bin"), QByteArray(1000, 'a'));
        const QString b = file(QStringLiteral("b.bin"), QByteArray(2000, 'b'));
        const QString c = file(QStringLiteral("c.bin"), QByteArray(3000, 'c'));
        m_model->addFiles({a, b, c}, false);
        // Sizes are measured in the background, so QTRY waits; 1000 + 2000 + 3000 = 6000 bytes.
        QTRY_COMPARE(m_model->selection().inputBytes(), qint64(6000));
        // 6000 bytes shows as "6 KB", so the summary counts 1000 bytes to the kilobyte.
        QCOMPARE(m_model->selection().summary(), QStringLiteral("3 个项目 · 6 KB"));
        m_model->removeFile(b);
        QCOMPARE(m_model->selection().inputs(), (QStringList{a, c}));
        // Removing b leaves 1000 + 3000 = 4000 bytes, and the order of a and c is kept.
        QTRY_COMPARE(m_model->selection().inputBytes(), qint64(4000));
    }

    // Several items leave in one change of the selection (one announcement, one measurement),
    // whatever order they are named in; names not in the selection are passed over.
    void removeFilesTakesSeveralInOneChange() {
        const QString a = file(QStringLiteral("a.bin"), QByteArray(1000, 'a'));
        const QString b = file(QStringLiteral("b.bin"), QByteArray(2000, 'b'));
        const QString c = file(QStringLiteral("c.bin"), QByteArray(3000, 'c'));
        const QString d = file(QStringLiteral("d.bin"), QByteArray(4000, 'd'));
        m_model->addFiles({a, b, c, d}, false);
        QTRY_COMPARE(m_model->selection().inputBytes(), qint64(10000));
        QSignalSpy changes(&m_model->selection(), &SelectionState::inputsChanged);
        // Named out of order, with one path that is not in the selection; this leaves a and c,
        // 1000 + 3000 = 4000 bytes of the first 10000.
        m_model->removeFiles({d, b, path(QStringLiteral("elsewhere.bin"))});
        QCOMPARE(m_model->selection().inputs(), (QStringList{a, c}));
        QCOMPARE(changes.count(), 1);
        QTRY_COMPARE(m_model->selection().inputBytes(), qint64(4000));
    }

    void symbolicLinksMeasureZero() {
        const QString big = m_dir.filePath(QStringLiteral("big"));
        // writeFile makes the folders as well as the 50000-byte file.
        test::writeFile(big + QStringLiteral("/inside.bin"), QByteArray(50000, 'z'));
        const QString link = m_dir.filePath(QStringLiteral("link-to-big"));
        QVERIFY(QFile::link(big, link));
        // A link to a folder is not followed, so it measures 0.
        QCOMPARE(SizeMeasure::measure({link}), qint64(0));
        QCOMPARE(SizeMeasure::measure({big}), qint64(50000));
        test::writeFile(big + QStringLiteral("/deeper/more.bin"), QByteArray(10, 'm'));
        // A link inside the folder that points back to it would recurse forever if followed; the
        // total is 50000 + 10 = 50010, so it is not.
        QVERIFY(QFile::link(big, big + QStringLiteral("/deeper/loop")));
        QCOMPARE(SizeMeasure::measure({big}), qint64(50010));
    }

    void anOlderMeasurementNeverLandsAfterANewerSelection() {
        // A large first selection that is still being measured when the second change arrives.
        const QString many = m_dir.filePath(QStringLiteral("many"));
        // i % 30 spreads 3000 five-byte files over 30 folders, 15000 bytes in all, so the first
        // measurement is still running when the selection changes.
        for (int i = 0; i < 3000; ++i)
            test::writeFile(QStringLiteral("%1/d%2/f%3").arg(many).arg(i % 30).arg(i), "12345");
        const QString small = file(QStringLiteral("small.bin"), QByteArray(7, 's'));
        QList<qint64> seen;
        connect(&m_model->selection(), &SelectionState::inputBytesChanged, this,
                [&] { seen << m_model->selection().inputBytes(); });
        m_model->addFiles({many}, false);
        m_model->clearFiles();
        m_model->addFiles({small}, false);
        QTRY_COMPARE(m_model->selection().inputBytes(), qint64(7));
        // Whatever the first measurement came to, whole or cut short, it has landed by now.
        QVERIFY(workersEnded());
        // Only the later selections' totals showed: the cleared one's and the small file's.
        for (const qint64 shown : std::as_const(seen))
            QVERIFY2(shown == 0 || shown == 7, qPrintable(QString::number(shown)));
        // The last total announced is the small file's.
        QCOMPARE(seen.last(), qint64(7));
        QCOMPARE(m_model->selection().inputBytes(), qint64(7));
    }

    void outputLocationUsesTilde() {
        // A path under the home folder is shown with ~ in place of the home path.
        m_model->settings().setOutputDirectory(QDir::homePath() + QStringLiteral("/Desktop/out"));
        QCOMPARE(m_model->settings().outputLocationText(), QStringLiteral("~/Desktop/out"));
    }

    void panelsAskWhatTheModeNeeds() {
        const QString picked = file(QStringLiteral("picked.txt"));
        // Scripted answers, used in order: the file for compress, a dismissed panel for extract,
        // and the folder for the output location.
        m_desktop->answers = {QStringList{picked}, std::nullopt, QStringList{m_dir.path()}};
        m_model->chooseFiles();
        QCOMPARE(m_model->selection().inputs(), QStringList{picked});
        QCOMPARE(m_desktop->panels.last().title, QStringLiteral("选择要压缩的文件或文件夹"));
        // In Compress mode the panel may pick folders.
        QVERIFY(m_desktop->panels.last().chooseFolders);

        m_model->setMode(WorkMode::Extract);
        m_model->chooseFiles(); // dismissed
        QCOMPARE(m_desktop->panels.last().title, QStringLiteral("选择压缩包"));
        // In Extract mode only files may be picked, and a dismissed panel adds nothing.
        QVERIFY(!m_desktop->panels.last().chooseFolders);
        QVERIFY(m_model->selection().inputs().isEmpty());

        m_model->chooseOutputDirectory();
        QCOMPARE(m_desktop->panels.last().confirmText, QStringLiteral("保存到这里"));
        // The chosen folder becomes the output directory.
        QCOMPARE(m_model->settings().outputDirectory(), std::optional(m_dir.path()));

        m_model->reveal(picked);
        QCOMPARE(m_desktop->revealed, QStringList{picked});
    }

    void dropsCollectAnswersFromAnyThread() {
        // No item offers a file URL, so the drop is refused at once.
        QVERIFY(!m_model->acceptDrop({std::make_shared<ThreadedDropItem>(false, std::nullopt)}));

        const QString a = file(QStringLiteral("a.zip"));
        const QString b = file(QStringLiteral("b.zip"));
        // The drop is accepted because some items offer URLs; the item that answers with no path
        // and the item that offers none add nothing.
        const bool accepted = m_model->acceptDrop(
            {std::make_shared<ThreadedDropItem>(true, a),
             std::make_shared<ThreadedDropItem>(true, std::nullopt),
             std::make_shared<ThreadedDropItem>(false, file(QStringLiteral("ignored.txt"))),
             std::make_shared<ThreadedDropItem>(true, b)});
        QVERIFY(accepted);
        // Answers arrive on other threads, so QTRY waits for them to be handled on this thread.
        QTRY_COMPARE(m_model->selection().inputs().size(), 2);
        // Threads answer in any order, so only membership is checked.
        QVERIFY(m_model->selection().inputs().contains(a) &&
                m_model->selection().inputs().contains(b));
        // Both inputs are archives on an empty selection, so the mode switches to Extract.
        QCOMPARE(m_model->selection().mode(), WorkMode::Extract);
    }

    void aDropWhereEveryItemFailsShowsNothing() {
        QSignalSpy status(&m_model->statusLine(), &StatusLine::textChanged);
        const auto answered = std::make_shared<std::atomic<int>>(0);
        QVERIFY(m_model->acceptDrop(
            {std::make_shared<ThreadedDropItem>(true, std::nullopt, answered),
             std::make_shared<ThreadedDropItem>(true, std::nullopt, answered)}));
        // Both answers are in; what the model makes of them has been posted to this thread.
        QTRY_COMPARE(answered->load(), 2);
        // Delivers the model's posted handling now; without it, the checks below could run before
        // that handling and pass without testing anything.
        QCoreApplication::sendPostedEvents();
        QVERIFY(m_model->selection().inputs().isEmpty());
        // A drop in which every item fails changes neither the selection nor the status.
        QCOMPARE(status.count(), 0);
    }
};

// Runs without a GUI application, on a QCoreApplication event loop.
QTEST_GUILESS_MAIN(TestAppModelInputs)
#include "tst_appmodelinputs.moc"
