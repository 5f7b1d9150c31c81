/*
 * Checks how the shell layer admits and serves file requests. It covers cleaning of the item lists
 * that the file managers send, parsing of the command line, and the route a request takes into the
 * application model before and after the window shows, including requests that arrive over the
 * single-instance channel. It also drives the main window's menus and close guard while a job
 * runs. Every test builds its files inside one temporary folder owned by the test object and then
 * checks the model's selection, queue, mode and status line. Busy jobs come from a wrapper around
 * the bundled 7zz that sleeps before adding or extracting, and each test that starts one cancels
 * it and waits for the model to go idle.
 */
#include "common/TestSupport.h"
#include "integration/channel/ChannelClaim.h"
#include "integration/channel/ChannelClient.h"
#include "integration/shell/AppDelegate.h"
#include "integration/shell/FinderServices.h"
#include "integration/shell/LaunchRequest.h"
#include "integration/shell/VarnholtApp.h"
#include "model/AppModel.h"
#include "model/ScriptedDesktop.h"
#include "ui/window/MainWindow.h"
#include "ui/window/WindowMenus.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <future>
#include <sys/stat.h>

using namespace vondle;

// Registers FinderRequest and its Kind with the meta-type system so that QTest data columns can
// hold them and QFETCH can read them back.
Q_DECLARE_METATYPE(vondle::FinderRequest)
Q_DECLARE_METATYPE(vondle::FinderRequest::Kind)

namespace {

using Kind = FinderRequest::Kind;

// Returns the non-separator actions of the menu with this object name, in menu order, so tests can
// pick items by position. The menu must exist, because the result of findChild is dereferenced
// directly.
QList<QAction*> menuActions(MainWindow& window, const QString& menuName) {
    QList<QAction*> actions;
    for (QAction* action : window.findChild<QMenu*>(menuName)->actions()) {
        if (!action->isSeparator())
            actions << action;
    }
    return actions;
}

} // namespace

// All test functions and data rows share m_dir. A file or pipe made by an earlier row is therefore
// still there in later rows, and helpers that create things must cope with finding them already
// present.
class TestShell final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Only builds the name and creates nothing, which is how rows refer to items that must not
    // exist, such as "gone.zip".
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Writes four bytes and returns the path. Calling it again for the next data row just rewrites
    // the same file.
    QString file(const QString& name) const {
        test::writeFile(path(name), "data");
        return path(name);
    }
    // mkpath also succeeds when the folder exists, so repeated calls leave it as it is.
    QString folder(const QString& name) const {
        QDir().mkpath(path(name));
        return path(name);
    }
    // Gives the percent-encoded file URL of a name, so rows can send a spaced or non-ASCII name as
    // a URI and expect it back as a plain path.
    QString uri(const QString& name) const { return QUrl::fromLocalFile(path(name)).toString(); }

    // The history file goes under "state" in the temporary folder, and the scripted desktop is
    // moved into the model.
    std::unique_ptr<AppModel> makeModel(std::shared_ptr<ScriptedDesktop> desktop,
                                        const QString& compressor = test::bundled7zz()) {
        return std::make_unique<AppModel>(compressor, path(QStringLiteral("state/history.json")),
                                          std::move(desktop));
    }
    // The script sleeps 30 seconds only when its first argument is the add or extract command ("a"
    // or "x") and then runs the real 7zz with all arguments. A started job therefore stays busy
    // far longer than the 20-second waits used after cancelling, so those waits pass only if
    // cancelling actually stops it.
    QString slowCompressor() {
        return test::writeScript(
            path(QStringLiteral("slow-7zz")),
            QStringLiteral("case \"$1\" in a|x) sleep 30 ;; esac\nexec '%1' \"$@\"")
                .arg(test::bundled7zz()));
    }

private Q_SLOTS:
    // What the file managers send, cleaned where it enters the program; a refusal admits
    // nothing.
    void servicesCleanTheirLists_data() {
        // "items" is what the service sends, "handed" is the cleaned list expected on acceptance,
        // and "refusal" is empty when the request is accepted.
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("handed");
        QTest::addColumn<QString>("refusal");
        // Refusal sentences are taken from FinderServices itself, so the rows compare against
        // exactly what the program shows.
        const QString noFiles = FinderServices::noLocalFilesText();
        const QString notArchives = FinderServices::notArchivesText();
        const QString a = path(QStringLiteral("a.zip"));
        const QString b = path(QStringLiteral("b 文件.7z"));
        const QString docs = path(QStringLiteral("资料"));
        const QString notes = path(QStringLiteral("notes.txt"));
        // A plain path and a file URI are both accepted, and the URI comes back decoded to the
        // same form as the path.
        QTest::newRow("paths and URIs alike")
            << Kind::Extract << QStringList{a, uri(QStringLiteral("b 文件.7z"))}
            << QStringList{a, b} << QString();
        // The "./" form resolves to a, and the URI repeats b. Duplicates are removed with the
        // first occurrence kept, so {b, a/./, uri(b)} becomes {b, a}.
        QTest::newRow("a repeat through ./ keeps the first")
            << Kind::Extract
            << QStringList{b, m_dir.path() + QStringLiteral("/./a.zip"),
                           uri(QStringLiteral("b 文件.7z"))}
            << QStringList{b, a} << QString();
        // A missing item among existing ones is dropped silently and is no reason to refuse.
        QTest::newRow("vanished paths are dropped")
            << Kind::Extract << QStringList{path(QStringLiteral("gone.zip")), a} << QStringList{a}
            << QString();
        // When every item has vanished, nothing local is left and the request is refused.
        QTest::newRow("only vanished paths")
            << Kind::Compress << QStringList{path(QStringLiteral("gone.zip"))} << QStringList()
            << noFiles;
        // Non-file schemes never count as local files.
        QTest::newRow("web links only") << Kind::Compress
                                        << QStringList{QStringLiteral("https://example.com/a.zip"),
                                                       QStringLiteral("smb://host/share/a.zip")}
                                        << QStringList() << noFiles;
        // A file URL that names a host counts as no local file.
        QTest::newRow("a file URL of another host")
            << Kind::Compress << QStringList{QStringLiteral("file://elsewhere") + a}
            << QStringList() << noFiles;
        // One non-archive refuses the whole extract request, even though a and b are archives.
        QTest::newRow("extract with one non-archive")
            << Kind::Extract << QStringList{a, notes, b} << QStringList() << notArchives;
        // A folder is judged by what it is, not by its extension.
        QTest::newRow("a folder named like a ZIP")
            << Kind::Extract << QStringList{path(QStringLiteral("folder.zip"))} << QStringList()
            << notArchives;
        // x.7z.002 exists as a file but is refused as a volume that is not the first.
        QTest::newRow("a later volume")
            << Kind::Extract << QStringList{path(QStringLiteral("x.7z.002"))} << QStringList()
            << notArchives;
        // A FIFO gets its own refusal that names the path, rather than the not-archives sentence,
        // even with a valid archive listed before it.
        QTest::newRow("a pipe named like a ZIP")
            << Kind::Extract << QStringList{a, path(QStringLiteral("pipe.zip"))} << QStringList()
            << QStringLiteral("这不是普通文件：") + path(QStringLiteral("pipe.zip"));
        // Compress accepts files and folders alike and keeps the order in which they were sent.
        QTest::newRow("compress mixes files and folders")
            << Kind::Compress << QStringList{notes, docs, a} << QStringList{notes, docs, a}
            << QString();
        // "资料/sub" does not exist, yet the path is accepted, so "//", "./", "sub/.." and trailing
        // slashes are collapsed by name before any existence check. Both entries then name docs
        // and collapse to one.
        QTest::newRow("a folder with dots, doubled and trailing slashes")
            << Kind::Compress
            << QStringList{m_dir.path() + QStringLiteral("//资料/./sub/../"),
                           QUrl::fromLocalFile(docs + QStringLiteral("/")).toString()}
            << QStringList{docs} << QString();
        const QString notOne = FinderServices::notOneArchiveText();
        // Two spellings of the same archive count as one archive, so preview accepts the request.
        QTest::newRow("preview one archive, named twice")
            << Kind::Preview << QStringList{uri(QStringLiteral("b 文件.7z")), b} << QStringList{b}
            << QString();
        // Preview requires exactly one regular archive: two archives, a text file or a folder are
        // all refused with the same sentence.
        QTest::newRow("preview two archives")
            << Kind::Preview << QStringList{a, b} << QStringList() << notOne;
        QTest::newRow("preview a text file")
            << Kind::Preview << QStringList{notes} << QStringList() << notOne;
        QTest::newRow("preview a folder named like a ZIP")
            << Kind::Preview << QStringList{path(QStringLiteral("folder.zip"))} << QStringList()
            << notOne;
        // A bare relative name is not resolved against any folder and counts as no local file.
        QTest::newRow("relative text names nothing")
            << Kind::Compress << QStringList{QStringLiteral("notes.txt")} << QStringList()
            << noFiles;
    }
    void servicesCleanTheirLists() {
        QFETCH(Kind, kind);
        QFETCH(QStringList, items);
        QFETCH(QStringList, handed);
        QFETCH(QString, refusal);
        // Recreated for every row. x.7z.002 must exist so that the later-volume row is refused for
        // its name rather than for being missing.
        for (const char* name : {"a.zip", "b 文件.7z", "notes.txt", "x.7z.002"})
            file(QString::fromUtf8(name));
        folder(QStringLiteral("资料"));
        folder(QStringLiteral("folder.zip"));
        ::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.zip"))).constData(), 0600);
        const FinderServices::Admission admission = FinderServices::admit({kind, items});
        // value_or turns "no refusal" into the empty string, so one comparison covers both
        // accepted and refused rows.
        QCOMPARE(admission.refusal.value_or(QString()), refusal);
        // The cleaned request is only meaningful when admission accepted it.
        if (refusal.isEmpty())
            QCOMPARE(admission.request, (FinderRequest{kind, handed}));
    }

    void commandLineKeepsNamesWhole_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<LaunchRequest::Kind>("kind");
        QTest::addColumn<FinderRequest>("request");
        // Without an option the kind is Open. The relative name is joined to the given working
        // folder /work, and an absolute name is kept as it is.
        QTest::newRow("open") << QStringList{QStringLiteral("a.zip"), QStringLiteral("/x/b")}
                              << LaunchRequest::Kind::Serve
                              << FinderRequest{
                                     Kind::Open,
                                     {QStringLiteral("/work/a.zip"), QStringLiteral("/x/b")}};
        // "--" ends option parsing, so a following name that starts with a dash is taken as a
        // file.
        QTest::newRow("extract with a dash name after --")
            << QStringList{QStringLiteral("--extract"), QStringLiteral("--"),
                           QStringLiteral("-x.zip")}
            << LaunchRequest::Kind::Serve
            << FinderRequest{Kind::Extract, {QStringLiteral("/work/-x.zip")}};
        // Parsing leaves a URI untouched, percent escapes included. Decoding happens later, in
        // admission.
        QTest::newRow("compress a URI")
            << QStringList{QStringLiteral("--compress"),
                           QStringLiteral("file:///tmp/%E6%8A%A5.txt")}
            << LaunchRequest::Kind::Serve
            << FinderRequest{Kind::Compress, {QStringLiteral("file:///tmp/%E6%8A%A5.txt")}};
        // Only one service option may appear per launch.
        QTest::newRow("a second service is no option")
            << QStringList{QStringLiteral("--compress"), QStringLiteral("--extract")}
            << LaunchRequest::Kind::Invalid << FinderRequest();
        // A dash-leading, non-ASCII name after "--" is still made absolute under /work.
        QTest::newRow("preview one archive")
            << QStringList{QStringLiteral("--preview"), QStringLiteral("--"),
                           QStringLiteral("-照片.zip")}
            << LaunchRequest::Kind::Serve
            << FinderRequest{Kind::Preview, {QStringLiteral("/work/-照片.zip")}};
        // Preview takes exactly one name, so both two names and none are invalid.
        QTest::newRow("preview takes one archive, not two")
            << QStringList{QStringLiteral("--preview"), QStringLiteral("a.zip"),
                           QStringLiteral("b.zip")}
            << LaunchRequest::Kind::Invalid << FinderRequest();
        QTest::newRow("preview takes one archive, not none")
            << QStringList{QStringLiteral("--preview")} << LaunchRequest::Kind::Invalid
            << FinderRequest();
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate")}
                                        << LaunchRequest::Kind::Invalid << FinderRequest();
        // The desktop-integration option accepts no file names after it.
        QTest::newRow("installing takes no files")
            << QStringList{QStringLiteral("--install-desktop-integration"), QStringLiteral("a")}
            << LaunchRequest::Kind::Invalid << FinderRequest();
        QTest::newRow("version") << QStringList{QStringLiteral("--version")}
                                 << LaunchRequest::Kind::Version << FinderRequest();
        // After "--", "--version" is a file name to open, not the option.
        QTest::newRow("a file named --version after --")
            << QStringList{QStringLiteral("--"), QStringLiteral("--version")}
            << LaunchRequest::Kind::Serve
            << FinderRequest{Kind::Open, {QStringLiteral("/work/--version")}};
    }
    // Working folder "/work" makes the expected absolute paths in the rows predictable.
    void commandLineKeepsNamesWhole() {
        QFETCH(QStringList, arguments);
        QFETCH(LaunchRequest::Kind, kind);
        QFETCH(FinderRequest, request);
        const LaunchRequest launch = LaunchRequest::parse(arguments, QStringLiteral("/work"));
        QCOMPARE(launch.kind, kind);
        QCOMPARE(launch.request, request);
        // A problem text is present exactly when the launch is Invalid.
        QCOMPARE(launch.problem.isEmpty(), kind != LaunchRequest::Kind::Invalid);
    }

    // Requests that come before the window has shown wait in the model's queue without bringing
    // the window up, and are taken in their order, each once, when it shows.
    void earlyRequestsWaitForTheWindow() {
        // Points the user data location into the temporary folder before the app is built, so
        // anything it writes there stays inside the test tree.
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
        // The app wraps the QApplication that QTEST_MAIN created.
        VarnholtApp app(*static_cast<QApplication*>(QApplication::instance()));
        const QString first = file(QStringLiteral("first.txt"));
        const QString second = file(QStringLiteral("second.txt"));
        // serve returns an empty optional when the request is accepted. Before the window shows,
        // both requests only queue.
        QVERIFY(!app.serve({Kind::Compress, {first}}));
        QVERIFY(!app.serve({Kind::Compress, {second}}));
        QCOMPARE(app.model().queuedFinderRequests().size(), 2);
        QVERIFY(app.model().selection().inputs().isEmpty());
        QVERIFY(!app.window().isVisible());

        // Showing the window takes the first queued request into the selection.
        app.showWindow();
        // The first became the selection; the second waits for the user.
        QCOMPARE(app.model().selection().inputs(), QStringList{first});
        QCOMPARE(app.model().queuedFinderRequests(),
                 QList<FinderRequest>{(FinderRequest{Kind::Compress, {second}})});
        // A second show takes nothing more, which proves each queued request is taken only once.
        app.window().hide();
        app.showWindow();
        QCOMPARE(app.model().selection().inputs(), QStringList{first});
        QCOMPARE(app.model().queuedFinderRequests().size(), 1);
    }

    void fileMenuRestsWhileBusyAndHelpNever() {
        auto desktop = std::make_shared<ScriptedDesktop>();
        auto model = makeModel(desktop, slowCompressor());
        MainWindow window(*model);
        QStringList opened;
        // Replaces the opener so the help items record the document path instead of opening
        // anything.
        window.menus()->setOpener([&](const QString& document) { opened << document; });
        window.show();
        const QList<QAction*> file = menuActions(window, QStringLiteral("fileMenu"));
        const QList<QAction*> help = menuActions(window, QStringLiteral("helpMenu"));
        QStringList titles;
        for (const QAction* action : file)
            titles << action->text() + QLatin1Char('|') + action->shortcut().toString();
        // Position matters below: index 2 is the Ctrl+1 item, index 4 the Ctrl+3 item and index 5
        // the Ctrl+Q item.
        QCOMPARE(titles,
                 (QStringList{QStringLiteral("添加文件…|Ctrl+O"),
                              QStringLiteral("选择保存位置…|Ctrl+Shift+S"),
                              QStringLiteral("压缩文件|Ctrl+1"), QStringLiteral("解压文件|Ctrl+2"),
                              QStringLiteral("最近任务|Ctrl+3"), QStringLiteral("退出|Ctrl+Q")}));
        QCOMPARE(help[0]->text(), QStringLiteral("vondle使用说明"));
        QCOMPARE(help[1]->text(), QStringLiteral("第三方许可"));

        // The Ctrl+3 item switches the selection to History mode, and the Ctrl+1 item is then
        // triggered before files are added.
        file[4]->trigger();
        QCOMPARE(model->selection().mode(), WorkMode::History);
        file[2]->trigger();
        // The local list named "file" hides the member function, hence this->file.
        model->addFiles({this->file(QStringLiteral("a.txt"))}, false);
        model->start();
        // The slow compressor keeps the job busy while the menus are checked.
        QVERIFY(model->job().isBusy());
        // While busy, the first five File items are disabled and only the last one, Ctrl+Q, stays
        // enabled. Both Help items stay enabled.
        for (int i = 0; i < 5; ++i)
            QVERIFY2(!file[i]->isEnabled(), qPrintable(file[i]->text()));
        QVERIFY(file[5]->isEnabled());
        QVERIFY(help[0]->isEnabled() && help[1]->isEnabled());
        // A Help item still works during the job and hands the notices path to the opener.
        help[1]->trigger();
        QCOMPARE(opened, QStringList{WindowMenus::noticesPath()});
        // Cancelling must stop the sleeping script, and once the job is idle the first File item
        // is enabled again.
        model->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!model->job().isBusy(), 20000);
        QVERIFY(file[0]->isEnabled());
    }

    void helpOpensShippedDocumentsOnly() {
        auto model = makeModel(std::make_shared<ScriptedDesktop>());
        MainWindow window(*model);
        QStringList opened;
        window.menus()->setOpener([&](const QString& document) { opened << document; });
        const QList<QAction*> help = menuActions(window, QStringLiteral("helpMenu"));
        // Help items pass the shipped document paths to the opener.
        help[0]->trigger();
        QCOMPARE(opened, QStringList{WindowMenus::userGuidePath()});
        // A resource folder without the documents: the items do nothing.
        window.menus()->setResourceFolder(folder(QStringLiteral("empty-resources")));
        help[0]->trigger();
        help[1]->trigger();
        QCOMPARE(opened.size(), 1);
    }

    // Files opened with the program are added in one call for the whole request, with archive
    // detection; missing ones are left out, and a request that names nothing that exists is
    // refused with the sentence the services use.
    void openedFilesAreAddedInOneCall_data() {
        // "inputs" is the expected selection, "mode" the mode chosen by archive detection, and
        // "refusal" is empty when the request is accepted.
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<WorkMode>("mode");
        QTest::addColumn<QString>("refusal");
        const QString one = path(QStringLiteral("1.zip"));
        const QString two = path(QStringLiteral("2.zip"));
        const QString photo = path(QStringLiteral("photo.jpg"));
        // Only archives lead to Extract mode. One non-archive in the list, as in the next row,
        // leads to Compress.
        QTest::newRow("archives, by path and by URI")
            << QStringList{one, uri(QStringLiteral("2.zip"))} << QStringList{one, two}
            << WorkMode::Extract << QString();
        QTest::newRow("an archive and a photo")
            << QStringList{one, photo} << QStringList{one, photo} << WorkMode::Compress
            << QString();
        // The missing name is left out, and the remaining archive still selects Extract.
        QTest::newRow("a typo among them") << QStringList{path(QStringLiteral("typo.zip")), one}
                                           << QStringList{one} << WorkMode::Extract << QString();
        // Nothing exists, so the request is refused, nothing is added and the mode expected is
        // Compress.
        QTest::newRow("only a typo")
            << QStringList{QStringLiteral("/nonexistent/typo.zip")} << QStringList()
            << WorkMode::Compress << FinderServices::noLocalFilesText();
    }
    void openedFilesAreAddedInOneCall() {
        QFETCH(QStringList, items);
        QFETCH(QStringList, inputs);
        QFETCH(WorkMode, mode);
        QFETCH(QString, refusal);
        for (const char* name : {"1.zip", "2.zip", "photo.jpg"})
            file(QString::fromUtf8(name));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
        VarnholtApp app(*static_cast<QApplication*>(QApplication::instance()));
        // Counting inputsChanged shows whether the whole list arrived in one call.
        QSignalSpy changes(&app.model().selection(), &SelectionState::inputsChanged);
        // Admission and serve must give the same refusal sentence.
        QCOMPARE(FinderServices::admit({Kind::Open, items}).refusal.value_or(QString()), refusal);
        QCOMPARE(app.serve({Kind::Open, items}).value_or(QString()), refusal);
        QCOMPARE(app.model().selection().inputs(), inputs);
        // Exactly one change when anything is added, and none when refused.
        QCOMPARE(changes.count(), inputs.isEmpty() ? 0 : 1);
        QCOMPARE(app.model().selection().mode(), mode);
    }

    // `vondle IMG_*.jpg` with ten thousand photos: one call adds them all, and the window is
    // free again at once instead of copying the selection once per file.
    void tenThousandOpenedFilesAreAddedInOneCall() {
        QStringList photos;
        // Zero-padded to five digits, for example i = 42 gives IMG_00042.jpg, so the names run
        // IMG_00000 to IMG_09999.
        for (int i = 0; i < 10000; ++i)
            photos << path(QStringLiteral("photos/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        QDir().mkpath(path(QStringLiteral("photos")));
        for (const QString& photo : photos) {
            QFile written(photo);
            // Every photo holds one byte, so the whole selection measures 10,000 bytes.
            QVERIFY(written.open(QIODevice::WriteOnly) && written.write("x", 1) == 1);
        }
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
        VarnholtApp app(*static_cast<QApplication*>(QApplication::instance()));
        QSignalSpy changes(&app.model().selection(), &SelectionState::inputsChanged);
        QSignalSpy statuses(&app.model().statusLine(), &StatusLine::textChanged);
        QElapsedTimer clock;
        clock.start();
        // Open requests are added at once, even though the window has not been shown.
        QVERIFY(!app.serve({Kind::Open, photos}));
        // The time is only logged. No limit is asserted.
        qInfo("10,000 opened files added in %lld ms", clock.elapsed());
        // The whole list causes a single selection change and a single status text, which counts
        // all 10,000 items.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(statuses.count(), 1);
        QCOMPARE(app.model().selection().inputs(), photos);
        QCOMPARE(app.model().statusLine().text(), QStringLiteral("已添加 10000 个项目"));
        // One measurement of the whole selection, not one per file.
        QTRY_COMPARE(app.model().selection().inputBytes(), qint64(photos.size()));
    }

    // A later launch is answered at once and nothing is done before it confirms; the request
    // is served when it does. A refused one is never served.
    void laterLaunchesAreServedOnceTheyConfirm() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
        VarnholtApp app(*static_cast<QApplication*>(QApplication::instance()));
        app.showWindow();
        const QString notes = file(QStringLiteral("notes.txt"));
        // Checks admission first, so the channel answers below can be compared with it: extract
        // refuses the text file and compress accepts it.
        QCOMPARE(FinderServices::admit({Kind::Extract, {notes}}).refusal,
                 std::optional(FinderServices::notArchivesText()));
        QCOMPARE(FinderServices::admit({Kind::Compress, {notes}}).refusal, std::nullopt);
        QVERIFY(app.model().selection().inputs().isEmpty());

        // The claim on the channel folder is moved into the app, which then listens there.
        const ChannelLocation location = ChannelLocation::inFolder(folder(QStringLiteral("run")));
        std::optional<ChannelClaim> claim = ChannelClaim::take(location);
        QVERIFY(claim);
        app.serveChannel(std::move(*claim));
        // Each send runs on another thread with a 5,000 ms timeout. The QTRY loops keep this
        // thread's event loop running, so the app can answer meanwhile.
        const auto sent = [location](Kind kind, const QStringList& items) {
            return std::async(std::launch::async, [location, kind, items] {
                return ChannelClient::send(location, {kind, items}, 5000);
            });
        };
        // A refusal comes back as false with the admission sentence, and nothing is served.
        auto refused = sent(Kind::Extract, {notes});
        QTRY_VERIFY(refused.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QCOMPARE(refused.get(),
                 std::optional(ChannelAnswer{false, FinderServices::notArchivesText()}));
        // Acceptance comes back as true with no text. The request is served only after that
        // confirmation, hence QTRY on the selection.
        auto taken = sent(Kind::Compress, {notes});
        QTRY_VERIFY(taken.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QCOMPARE(taken.get(), std::optional(ChannelAnswer{true, {}}));
        QTRY_COMPARE(app.model().selection().inputs(), QStringList{notes});
        QCOMPARE(app.model().selection().mode(), WorkMode::Compress);
        QVERIFY(!app.model().statusLine().errorMessage());

        // The next one waits behind the selection in the form it was admitted in.
        const QString archive = file(QStringLiteral("a.zip"));
        // Three spellings of a.zip are admitted as one entry. Because the selection already holds
        // notes, the request queues in that cleaned form.
        auto queued = sent(Kind::Extract, {uri(QStringLiteral("a.zip")),
                                           m_dir.path() + QStringLiteral("/./a.zip"), archive});
        QTRY_VERIFY(queued.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QCOMPARE(queued.get(), std::optional(ChannelAnswer{true, {}}));
        QTRY_COMPARE(app.model().queuedFinderRequests(),
                     QList<FinderRequest>{(FinderRequest{Kind::Extract, {archive}})});
    }

    // A request refused where it enters the program reaches nothing behind it: the model keeps
    // its selection and queue, shows no error and starts nothing.
    void refusedRequestsReachNothing_data() {
        // Each row is refused by admission, so the model must stay exactly as it was.
        QTest::addColumn<FinderRequest>("request");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("extract a text file")
            << FinderRequest{Kind::Extract, {path(QStringLiteral("notes.txt"))}}
            << FinderServices::notArchivesText();
        QTest::newRow("extract a pipe named like a ZIP")
            << FinderRequest{Kind::Extract, {path(QStringLiteral("pipe.zip"))}}
            << QStringLiteral("这不是普通文件：") + path(QStringLiteral("pipe.zip"));
        QTest::newRow("compress what has gone")
            << FinderRequest{Kind::Compress, {path(QStringLiteral("gone.txt"))}}
            << FinderServices::noLocalFilesText();
    }
    void refusedRequestsReachNothing() {
        QFETCH(FinderRequest, request);
        QFETCH(QString, refusal);
        file(QStringLiteral("notes.txt"));
        ::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.zip"))).constData(), 0600);
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
        VarnholtApp app(*static_cast<QApplication*>(QApplication::instance()));
        app.showWindow();
        const QString mine = file(QStringLiteral("mine.txt"));
        // An existing selection that the refused request must leave alone.
        app.model().addFiles({mine}, false);
        QSignalSpy queue(&app.model(), &AppModel::queuedFinderRequestsChanged);
        // The refusal text returned by serve equals the one admission gives.
        QCOMPARE(app.serve(request), std::optional(refusal));
        QCOMPARE(app.model().selection().inputs(), QStringList{mine});
        // No queue change, no job and no error message show the request went no further.
        QCOMPARE(queue.count(), 0);
        QVERIFY(!app.model().job().isBusy());
        QVERIFY(!app.model().statusLine().errorMessage());
    }

    // A notice about the program as a whole stays in the window's status line, also after the
    // launch's own files were added.
    void noticeShowsInTheWindow() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
        VarnholtApp app(*static_cast<QApplication*>(QApplication::instance()));
        // The launch's own files are added before the notice is set, and the notice must still be
        // what the status shows.
        QVERIFY(!app.serve({Kind::Open, {file(QStringLiteral("a.txt"))}}));
        const QString notice = QStringLiteral("/tmp/vondle-0 不属于当前用户，单实例通道不可用");
        app.showNotice(notice);
        app.showWindow();
        // The status label is found by object name. It becomes visible only after the window
        // shows, hence QTRY.
        auto* status = app.window().findChild<QLabel*>(QStringLiteral("resultStatus"));
        QVERIFY(status);
        QTRY_VERIFY(status->isVisible());
        QCOMPARE(status->text(), notice);
    }

    // Quitting during a job is refused whatever the answer; "取消任务" also cancels the job.
    void quittingDuringAJobIsRefused_data() {
        // Each row is the answer the quit prompt gives.
        QTest::addColumn<AppDelegate::QuitAnswer>("answer");
        QTest::newRow("继续任务") << AppDelegate::QuitAnswer::KeepWorking;
        QTest::newRow("取消任务") << AppDelegate::QuitAnswer::CancelJob;
    }
    void quittingDuringAJobIsRefused() {
        QFETCH(AppDelegate::QuitAnswer, answer);
        // The slow compressor keeps the job running while close is attempted.
        auto model = makeModel(std::make_shared<ScriptedDesktop>(), slowCompressor());
        MainWindow window(*model);
        AppDelegate delegate;
        int asked = 0;
        // Counts how often the prompt is shown and returns the row's answer.
        delegate.setQuitPrompt([&] {
            ++asked;
            return answer;
        });
        // The window asks the delegate before closing, and the delegate consults the model set
        // just below.
        window.setCloseGuard([&] { return delegate.shouldTerminate(); });
        window.show();
        delegate.setModel(model.get());
        model->addFiles({file(QStringLiteral("a.txt"))}, false);
        model->start();
        // Closing during a job is refused for either answer, the prompt is shown once and the
        // window stays open.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(asked, 1);
        // Only the cancel answer starts cancelling. Keep-working leaves the job running untouched.
        QCOMPARE(model->job().isCancelling(), answer == AppDelegate::QuitAnswer::CancelJob);
        if (answer == AppDelegate::QuitAnswer::KeepWorking)
            QVERIFY(model->job().isBusy() && !model->job().isCancelling());
        // Both rows cancel here so the slow job ends within the timeout.
        model->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!model->job().isBusy(), 20000);
        // Idle, the window closes without asking.
        QVERIFY(window.close());
        QCOMPARE(asked, 1);
    }
};

// QTEST_MAIN creates the QApplication instance that the tests hand to VarnholtApp through a cast.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
