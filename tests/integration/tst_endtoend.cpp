#include "common/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <sys/stat.h>

using namespace vondle;

// The built program, used as a user's desktop would: a first `vondle` shows the window under
// Xvfb, later ones send it the file managers' requests from other processes, and xdotool
// presses its keys.
class TestEndToEnd final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_xvfb;
    QString m_display;
    std::unique_ptr<QProcess> m_server;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    static QString program() { return test::testBinDir() + QStringLiteral("/vondle"); }

    QProcessEnvironment environment(const QString& platform = QStringLiteral("xcb")) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        // No session bus: refusals are printed, never waited on.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=/nonexistent"));
        return env;
    }

    void startServer() {
        m_server = std::make_unique<QProcess>();
        m_server->setProcessEnvironment(environment());
        m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server->start(program(), {});
        QVERIFY(m_server->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo::exists(path(QStringLiteral("run/vondle/socket"))) && windowId() != 0, 20000);
    }

    struct Sent {
        int exitCode = -1;
        QByteArray errors;
    };
    Sent send(const QStringList& arguments, const QString& platform = QStringLiteral("xcb")) {
        QProcess client;
        client.setProcessEnvironment(environment(platform));
        client.start(program(), arguments);
        Sent sent;
        if (!client.waitForFinished(30000))
            return sent;
        sent.exitCode = client.exitCode();
        sent.errors = client.readAllStandardError();
        return sent;
    }

    qulonglong windowId(const QString& title = QStringLiteral("vondle")) {
        QProcess search;
        search.setProcessEnvironment(environment());
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
        search.waitForFinished(5000);
        return search.readAllStandardOutput().split('\n').first().trimmed().toULongLong();
    }

    // Runs xdotool on the test's display; its standard output.
    QByteArray xdotool(const QStringList& arguments) {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
            qWarning("xdotool %s failed", qPrintable(arguments.join(QLatin1Char(' '))));
        return tool.readAllStandardOutput();
    }

    // Where a window lies on the screen.
    QRect windowGeometry(qulonglong window) {
        QMap<QByteArray, int> values;
        for (const QByteArray& line : xdotool({QStringLiteral("getwindowgeometry"),
                                               QStringLiteral("--shell"), QString::number(window)})
                                          .split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                values.insert(line.left(equals), line.mid(equals + 1).toInt());
        }
        return {values.value("X"), values.value("Y"), values.value("WIDTH"),
                values.value("HEIGHT")};
    }

    // The files below the private folder the program unpacks opened and dragged members into.
    QStringList privateCopies() const {
        QStringList found;
        QDirIterator it(path(QStringLiteral("run/vondle-opened")), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileName() != QStringLiteral(".owner"))
                found << it.filePath();
        }
        return found;
    }

    void movePointer(QPoint to) {
        xdotool({QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
    }

    // Sways the pointer at `at` until the drop target says `line`.
    bool swayUntil(QPoint at, QProcess& dropTarget, const QByteArray& line) {
        QDeadlineTimer deadline(20000);
        for (int sway = 0; !deadline.hasExpired(); ++sway) {
            movePointer(at + QPoint(sway % 2, sway % 2));
            if (dropTarget.waitForReadyRead(250))
                return dropTarget.readLine().trimmed() == line;
        }
        return false;
    }

    // Presses the button on a row of the preview and drags the pointer to `target` until the
    // drop target says a drag with files came over it: the files were made and the drag runs.
    // The button stays down.
    bool dragOver(QPoint row, QPoint target, QProcess& dropTarget) {
        movePointer(row);
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        movePointer(row + QPoint(0, 8));
        movePointer(row + QPoint(0, 30));
        return swayUntil(target, dropTarget, "enter");
    }

    // The key a user presses to start the job the window shows.
    void pressReturn() {
        const QString window = QString::number(windowId());
        QProcess press;
        press.setProcessEnvironment(environment());
        press.start(QStringLiteral("xdotool"),
                    {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window,
                     QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY(press.waitForFinished(5000));
        QCOMPARE(press.exitCode(), 0);
    }

    QJsonArray history() const {
        QFile file(path(QStringLiteral("data/Varnholt/history.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).array();
    }

    QString archive(const QString& name, const QString& format) {
        const QString source = path(QStringLiteral("src-") + name + QStringLiteral("/内容.txt"));
        test::writeFile(source, "end to end");
        const auto made =
            test::run7zz({QStringLiteral("a"), QStringLiteral("-t") + format, path(name), source});
        if (made.exitCode != 0)
            qFatal("cannot make %s", qPrintable(name));
        return path(name);
    }

    // An archive that takes the compressor seconds to unpack: two gigabytes of zeros.
    QString slowArchive(const QString& name) {
        const QString zeros = path(QStringLiteral("zeros-") + name + QStringLiteral("/zeros.bin"));
        QDir().mkpath(QFileInfo(zeros).absolutePath());
        QFile file(zeros);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(2) << 30))
            qFatal("cannot make %s", qPrintable(zeros));
        file.close();
        const auto made =
            test::run7zz({QStringLiteral("a"), QStringLiteral("-mx1"), path(name), zeros});
        QFile::remove(zeros);
        if (made.exitCode != 0)
            qFatal("cannot make %s", qPrintable(name));
        return path(name);
    }

    // The bundled compressors that `program` started. Only these count: other test programs
    // run the same compressor at the same time.
    static QList<qint64> compressorsOf(qint64 program) {
        QList<qint64> found;
        for (const qint64 child : test::childProcessesOf(program))
            if (runsTheCompressor(child))
                found << child;
        return found;
    }

    static QList<qint64> stillRunning(const QList<qint64>& compressors) {
        QList<qint64> running;
        for (const qint64 pid : compressors)
            if (runsTheCompressor(pid))
                running << pid;
        return running;
    }

    // A finished process, a zombie included, has no executable to show.
    static bool runsTheCompressor(qint64 pid) {
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        return !exe.isEmpty() && exe == QFileInfo(test::bundled7zz()).canonicalFilePath();
    }

    // Starts the program, sends it `archive` to extract and waits until the job works in its
    // staging folder; the compressors it then runs, or none when it never got there.
    QList<qint64> extractionAtWork(const QString& archive) {
        startServer();
        if (send({QStringLiteral("--extract"), archive}).exitCode != 0)
            return {};
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            if (!test::stagingFoldersBelow(m_dir.path()).isEmpty()) {
                const QList<qint64> compressors = compressorsOf(m_server->processId());
                if (!compressors.isEmpty())
                    return compressors;
            }
            QTest::qWait(5);
        }
        return {};
    }

    // Whether the process holds a socket: a launch that has connected to the instance.
    static bool holdsSocket(qint64 pid) {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
            if (QFileInfo(fds + QLatin1Char('/') + fd)
                    .symLinkTarget()
                    .contains(QStringLiteral("socket:")))
                return true;
        }
        return false;
    }

    // Once this request is extracted, every request sent before it has been dealt with: they
    // are taken in their order, and a waiting one runs only after the one before it.
    void sendLastAndWaitForIt() {
        const QString last = archive(QStringLiteral("last.zip"), QStringLiteral("zip"));
        QCOMPARE(send({QStringLiteral("--extract"), last}, QStringLiteral("offscreen")).exitCode,
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path(QStringLiteral("last 已解压/内容.txt"))),
                                 30000);
    }

    // A request the window refuses, answered from its event loop: once the answer is back, the
    // window has carried out every request it took before it.
    void roundTripThroughTheWindow() {
        test::writeFile(path(QStringLiteral("round trip.txt")), "not an archive");
        QCOMPARE(send({QStringLiteral("--extract"), path(QStringLiteral("round trip.txt"))},
                      QStringLiteral("offscreen"))
                     .exitCode,
                 1);
    }

    static QStringList visibleEntries(const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    void stopServer() {
        if (!m_server || m_server->state() == QProcess::NotRunning)
            return;
        m_server->terminate();
        if (!m_server->waitForFinished(15000))
            m_server->kill();
        m_server->waitForFinished(5000);
    }

private Q_SLOTS:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("Xvfb and xdotool are needed (scripts/setup installs them)");
        // Xvfb picks a free display itself and says which once it listens: a number of our own
        // choosing could be one that another server (of a test run beside this one) holds.
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1400x1000x24")});
        QVERIFY(m_xvfb.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_xvfb.canReadLine(), 10000);
        bool isNumber = false;
        const int display = m_xvfb.readLine().trimmed().toInt(&isNumber);
        QVERIFY(isNumber);
        m_display = QStringLiteral(":%1").arg(display);
    }
    void init() {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(path(QStringLiteral("run")));
        ::chmod(QFile::encodeName(path(QStringLiteral("run"))).constData(), 0700);
    }
    void cleanup() { stopServer(); }
    void cleanupTestCase() {
        m_xvfb.terminate();
        m_xvfb.waitForFinished(5000);
    }

    // A second launch with --preview shows the archive's contents in the running window and
    // unpacks nothing.
    void previewFromASecondLaunch() {
        startServer();
        const QString a = archive(QStringLiteral("看看.zip"), QStringLiteral("zip"));
        QVERIFY(windowId(QStringLiteral("内容预览")) == 0);
        QCOMPARE(send({QStringLiteral("--preview"), QStringLiteral("--"), a}).exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(windowId(QStringLiteral("内容预览")) != 0, 20000);
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("看看 已解压"))));
        QVERIFY(test::stagingFoldersBelow(m_dir.path()).isEmpty());
        const Sent refused = send({QStringLiteral("--preview"), a, a});
        QCOMPARE(refused.exitCode, 2);
    }

    // A row dragged out of the preview onto another program's window, as onto a file manager's
    // folder: the member arrives where it was dropped with its content and nothing is unpacked
    // beside the archive. A drag cancelled with Escape drops nothing and leaves no copy; the
    // dropped drag's copy goes when the program ends.
    void dragOutOfThePreview() {
        startServer();
        // Each file holds its own name, so whichever row lies under the pointer can be checked.
        QStringList names;
        for (int i = 1; i <= 30; ++i) {
            names << QStringLiteral("第%1个.txt").arg(i);
            test::writeFile(path(QStringLiteral("src-drag/") + names.last()),
                            names.last().toUtf8());
        }
        const QString a = path(QStringLiteral("拖出.7z"));
        QCOMPARE(test::runProcess(test::bundled7zz(), QStringList{QStringLiteral("a"), a} + names,
                                  {}, path(QStringLiteral("src-drag")))
                     .exitCode,
                 0);
        QCOMPARE(send({QStringLiteral("--preview"), QStringLiteral("--"), a}).exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(windowId(QStringLiteral("内容预览")) != 0, 20000);
        const qulonglong sheet = windowId(QStringLiteral("内容预览"));
        const QRect sheetBox = windowGeometry(sheet);
        const QRect targetBox(sheetBox.right() + 40, 100, 240, 240);
        QVERIFY(QRect(0, 0, 1400, 1000).contains(targetBox));

        const QString dropped = path(QStringLiteral("dropped"));
        QVERIFY(QDir().mkpath(dropped));
        QProcess target;
        target.setProcessEnvironment(environment());
        target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        target.start(test::testBinDir() + QStringLiteral("/drop_target"),
                     {dropped, QString::number(targetBox.x()), QString::number(targetBox.y()),
                      QString::number(targetBox.width()), QString::number(targetBox.height())});
        const auto stopTarget = qScopeGuard([&] {
            target.kill();
            target.waitForFinished(5000);
        });
        QTRY_VERIFY_WITH_TIMEOUT(windowId(QStringLiteral("drop-target")) != 0, 20000);

        // A row in the list's part of the sheet; the press chooses it.
        const QPoint row(sheetBox.center().x(), sheetBox.y() + sheetBox.height() * 3 / 5);
        QVERIFY(dragOver(row, targetBox.center(), target));
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(target.canReadLine(), 20000);
        QCOMPARE(target.readLine().trimmed(), QByteArray("dropped 1"));
        const QStringList arrived = visibleEntries(dropped);
        QCOMPARE(arrived.size(), 1);
        QVERIFY2(names.contains(arrived.first()), qPrintable(arrived.first()));
        QCOMPARE(test::readFile(dropped + QLatin1Char('/') + arrived.first()),
                 arrived.first().toUtf8());
        QCOMPARE(visibleEntries(m_dir.path()).filter(QStringLiteral("已解压")), QStringList());
        QCOMPARE(privateCopies().size(), 1);

        // Cancelled over the target: nothing dropped, and the copy made for it goes at once.
        QVERIFY(dragOver(row, targetBox.center(), target));
        QCOMPARE(privateCopies().size(), 2);
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_COMPARE_WITH_TIMEOUT(privateCopies().size(), 1, 20000);
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        QCOMPARE(visibleEntries(dropped), arrived);

        stopServer();
        QCOMPARE(privateCopies(), QStringList());
        QVERIFY(test::stagingFoldersBelow(m_dir.path()).isEmpty());
    }

    void servicesReachTheRunningWindow() {
        startServer();
        const QString a = archive(QStringLiteral("a.zip"), QStringLiteral("zip"));
        const QString b = archive(QStringLiteral("照片.7z"), QStringLiteral("7z"));
        QCOMPARE(send({QStringLiteral("--extract"), a, QUrl::fromLocalFile(b).toString()}).exitCode,
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path(QStringLiteral("a 已解压/内容.txt"))),
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path(QStringLiteral("照片 已解压/内容.txt"))),
                                 20000);

        // Both extractions are over, their staging gone.
        QTRY_COMPARE_WITH_TIMEOUT(history().size(), 2, 10000);

        // A compress request becomes the selection and waits for the user to start it.
        const QString folder = path(QStringLiteral("报告"));
        test::writeFile(folder + QStringLiteral("/第一章.txt"), "chapter");
        QCOMPARE(send({QStringLiteral("--compress"), QStringLiteral("--"), folder}).exitCode, 0);
        roundTripThroughTheWindow();
        QCOMPARE(test::stagingFoldersBelow(m_dir.path()), QStringList());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("报告.zip"))));
        pressReturn();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path(QStringLiteral("报告.zip"))), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(history().size(), 3, 10000);
        // One archive, the one the user started: none was made before the key was pressed.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("报告 (2).zip"))));
        QStringList operations;
        for (const QJsonValue& entry : history())
            operations << entry.toObject().value(QStringLiteral("operation")).toString();
        QCOMPARE(operations, (QStringList{QStringLiteral("压缩"), QStringLiteral("解压"),
                                          QStringLiteral("解压")}));
    }

    void extractSentDuringACompressionWaitsItsTurn() {
        startServer();
        const QString big = path(QStringLiteral("大文件夹"));
        test::writeFile(big + QStringLiteral("/random.bin"), test::randomBytes(160 << 20, 7));
        QCOMPARE(send({QStringLiteral("--compress"), big}).exitCode, 0);
        roundTripThroughTheWindow();
        pressReturn();
        QTRY_VERIFY_WITH_TIMEOUT(!test::stagingFoldersBelow(m_dir.path()).isEmpty(), 10000);
        const QString small = archive(QStringLiteral("small.zip"), QStringLiteral("zip"));
        QCOMPARE(send({QStringLiteral("--extract"), small}).exitCode, 0);
        // Taken but queued: nothing of it exists while the compression runs.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("small 已解压"))));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path(QStringLiteral("small 已解压/内容.txt"))),
                                 60000);
        QVERIFY(QFileInfo::exists(path(QStringLiteral("大文件夹.zip"))));
        QVERIFY(QFileInfo(path(QStringLiteral("大文件夹.zip"))).lastModified() <=
                QFileInfo(path(QStringLiteral("small 已解压"))).birthTime().addSecs(1));
        QTRY_COMPARE_WITH_TIMEOUT(history().size(), 2, 10000);
    }

    void refusalsExitOneWithTheSentence() {
        startServer();
        test::writeFile(path(QStringLiteral("notes.txt")), "not an archive");
        const Sent refused = send({QStringLiteral("--extract"), path(QStringLiteral("notes.txt"))},
                                  QStringLiteral("offscreen"));
        QCOMPARE(refused.exitCode, 1);
        QVERIFY(QString::fromUtf8(refused.errors)
                    .contains(QStringLiteral(
                        "快速解压仅支持 ZIP、7z、RAR、TAR 等压缩文件；分卷请选择第一卷。")));
        const Sent nothing =
            send({QStringLiteral("--compress"), QStringLiteral("https://example.com/x")},
                 QStringLiteral("offscreen"));
        QCOMPARE(nothing.exitCode, 1);
        QVERIFY(QString::fromUtf8(nothing.errors)
                    .contains(QStringLiteral("文件管理器没有提供可用的本地文件。")));
        QCOMPARE(send({QStringLiteral("--frobnicate")}).exitCode, 2);
        // The window still serves.
        const QString a = archive(QStringLiteral("after.zip"), QStringLiteral("zip"));
        QCOMPARE(send({QStringLiteral("--extract"), a}).exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path(QStringLiteral("after 已解压"))), 20000);
    }

    // A window that does not answer (stopped here) while the user sends a request and, told
    // that it does not answer, sends it again: neither is carried out once the window runs
    // again, and the request the user retries then gives exactly one result.
    void stoppedWindowCarriesOutNoAbandonedRequest() {
        startServer();
        const QString a = archive(QStringLiteral("a.zip"), QStringLiteral("zip"));
        const pid_t server = pid_t(m_server->processId());
        QCOMPARE(::kill(server, SIGSTOP), 0);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const Sent unanswered =
                send({QStringLiteral("--extract"), a}, QStringLiteral("offscreen"));
            QCOMPARE(unanswered.exitCode, 1);
            QVERIFY(QString::fromUtf8(unanswered.errors)
                        .contains(QStringLiteral("vondle 正在运行，但没有回应，请稍后再试。")));
        }
        QCOMPARE(::kill(server, SIGCONT), 0);
        QCOMPARE(send({QStringLiteral("--extract"), a}, QStringLiteral("offscreen")).exitCode, 0);
        sendLastAndWaitForIt();
        QVERIFY(QFileInfo::exists(path(QStringLiteral("a 已解压/内容.txt"))));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("a 已解压 (2)"))));
        QTRY_COMPARE_WITH_TIMEOUT(history().size(), 2, 10000);
    }

    // A launch waiting for a window that does not answer ends at once on Ctrl+C or a
    // termination signal, and its request is never carried out.
    void waitingLaunchEndsAtOnceOnASignal_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
    }
    void waitingLaunchEndsAtOnceOnASignal() {
        QFETCH(int, signal);
        startServer();
        const QString a = archive(QStringLiteral("a.zip"), QStringLiteral("zip"));
        const pid_t server = pid_t(m_server->processId());
        QCOMPARE(::kill(server, SIGSTOP), 0);
        QProcess launch;
        launch.setProcessEnvironment(environment(QStringLiteral("offscreen")));
        launch.start(program(), {QStringLiteral("--extract"), a});
        QVERIFY(launch.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(holdsSocket(launch.processId()), 10000);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(::kill(pid_t(launch.processId()), signal), 0);
        QVERIFY(launch.waitForFinished(10000));
        // Well inside the launch's own five seconds of waiting.
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(launch.exitStatus(), QProcess::CrashExit);
        QCOMPARE(::kill(server, SIGCONT), 0);
        sendLastAndWaitForIt();
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("a 已解压"))));
    }

    // The dialog that shows a refusal where no notification service answers goes away with
    // the launch on a termination signal.
    void refusalDialogEndsOnTerm() {
        startServer();
        test::writeFile(path(QStringLiteral("notes.txt")), "not an archive");
        QProcess launch;
        launch.setProcessEnvironment(environment());
        launch.start(program(), {QStringLiteral("--extract"), path(QStringLiteral("notes.txt"))});
        QVERIFY(launch.waitForStarted());
        const auto dialogShown = [&] {
            QProcess search;
            search.setProcessEnvironment(environment());
            search.start(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--pid"), QString::number(launch.processId())});
            search.waitForFinished(5000);
            return !search.readAllStandardOutput().trimmed().isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(dialogShown(), 20000);
        launch.terminate();
        QVERIFY(launch.waitForFinished(5000));
        QVERIFY(launch.exitStatus() == QProcess::CrashExit || launch.exitCode() != 0);
    }

    // Launches that cannot do what they were asked say why and fail, whether an instance runs
    // or this launch would have been it.
    void launchRefusals_data() {
        QTest::addColumn<bool>("instanceRuns");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("unset");
        QTest::addColumn<QString>("platform"); // empty: none named
        QTest::addColumn<QString>("display");  // empty: the test's Xvfb
        QTest::addColumn<QString>("sentence");
        const QString typo = QStringLiteral("/nonexistent/typo.zip");
        const QString noFiles = QStringLiteral("文件管理器没有提供可用的本地文件。");
        const QString noDisplay = QStringLiteral("没有可用的图形界面");
        QTest::newRow("a mistyped name, sent to the window")
            << true << QStringList{typo} << QStringList() << QStringLiteral("offscreen")
            << QString() << noFiles;
        QTest::newRow("a mistyped name, first launch")
            << false << QStringList{typo} << QStringList() << QStringLiteral("offscreen")
            << QString() << noFiles;
        QTest::newRow("no display at all")
            << false << QStringList()
            << QStringList{QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY")}
            << QString() << QString() << noDisplay;
        QTest::newRow("a display that is not there")
            << false << QStringList() << QStringList{QStringLiteral("WAYLAND_DISPLAY")}
            << QStringLiteral("xcb") << QStringLiteral(":9731") << noDisplay;
    }
    void launchRefusals() {
        QFETCH(bool, instanceRuns);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, unset);
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(QString, sentence);
        if (instanceRuns)
            startServer();
        QProcessEnvironment env = environment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!platform.isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        for (const QString& name : unset)
            env.remove(name);
        QProcess launch;
        launch.setProcessEnvironment(env);
        launch.start(program(), arguments);
        QVERIFY(launch.waitForFinished(30000));
        const QString errors = QString::fromUtf8(launch.readAllStandardError());
        QCOMPARE(launch.exitStatus(), QProcess::NormalExit);
        QVERIFY2(launch.exitCode() == 1, qPrintable(errors));
        QVERIFY2(errors.contains(sentence), qPrintable(errors));
    }

    // A termination signal in the middle of a job: the job is cancelled and cleaned up first.
    void terminationMidJobLeavesNothingBehind() {
        const QString slow = slowArchive(QStringLiteral("零.7z"));
        const QList<qint64> compressors = extractionAtWork(slow);
        QVERIFY2(!compressors.isEmpty(), "the extraction never reached its compressor");
        m_server->terminate();
        QVERIFY(m_server->waitForFinished(15000));
        QCOMPARE(m_server->exitCode(), 128 + SIGTERM);
        QCOMPARE(test::stagingFoldersBelow(m_dir.path()), QStringList());
        QCOMPARE(stillRunning(compressors), QList<qint64>());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("零 已解压"))));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("run/vondle/socket"))));
    }

    // Killed outright, the program leaves nothing visible, and the next one starts cleanly.
    void killedMidJobTheNextInstanceServes() {
        const QString slow = slowArchive(QStringLiteral("零.7z"));
        const QStringList before = visibleEntries(m_dir.path());
        const QList<qint64> compressors = extractionAtWork(slow);
        QVERIFY2(!compressors.isEmpty(), "the extraction never reached its compressor");
        m_server->kill();
        QVERIFY(m_server->waitForFinished(5000));
        QTRY_COMPARE_WITH_TIMEOUT(stillRunning(compressors), QList<qint64>(), 5000);
        QCOMPARE(visibleEntries(m_dir.path()), before);

        startServer();
        const QString a = archive(QStringLiteral("next.zip"), QStringLiteral("zip"));
        QCOMPARE(send({QStringLiteral("--extract"), a}).exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path(QStringLiteral("next 已解压"))), 20000);
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
