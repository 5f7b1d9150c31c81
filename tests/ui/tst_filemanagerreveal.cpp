/*
 * Checks that FileManagerReveal::reveal returns at once and reports finished once, whether a file
 * manager on the session bus answers the ShowItems call, never answers, is absent, or there is no
 * bus at all. The tests start their own dbus-daemon once per run; each data row puts a
 * FileManagerPeer on it under the file manager's well-known name when the case needs one. File
 * URLs are routed to a UrlRecorder, so a fallback open of the item's folder is seen without
 * reaching the desktop. Connections are named per row and torn down by scope guards, so rows share
 * no state.
 */
#include "common/TestSupport.h"
#include "ui/window/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

using namespace vondle;

namespace {

// The well-known name and object path the peer takes on the bus; the reveal is expected to call
// ShowItems there.
const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// A session bus of the test's own, with no services to start: a name is there only when a
// peer of the test owns it.
class PrivateBus {
public:
    // Writes the bus configuration, starts the daemon and reads its address; if anything fails the
    // address stays empty and isUp() reports it.
    explicit PrivateBus(const QString& folder) {
        const QString config = folder + QStringLiteral("/bus.conf");
        // A session-type bus listening on a Unix socket under /tmp, with a policy letting any
        // connection send, receive and own any name.
        vondle::test::writeFile(
            config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                    "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                    "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                    "<policy context=\"default\"><allow send_destination=\"*\"/>"
                    "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n");
        // --nofork keeps the daemon a child of this process so terminate() reaches it;
        // --print-address=1 writes the address to standard output.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        // Reads until a full line has arrived; each wait is up to 10 seconds, and a daemon that
        // never prints ends the loop with an empty or partial address.
        while (!m_address.contains('\n') && m_daemon.waitForReadyRead(10000))
            m_address += m_daemon.readAllStandardOutput();
        m_address = m_address.trimmed();
    }
    // Stops the daemon and waits up to 5 seconds, so each run leaves no daemon behind.
    ~PrivateBus() {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    bool isUp() const { return !m_address.isEmpty(); }
    // A new connection to the bus, under a name of its own.
    QDBusConnection connect(const QString& name) const {
        // Qt hands back the existing connection when a name is already in use, so callers pass a
        // different name for each row and role.
        return QDBusConnection::connectToBus(QString::fromUtf8(m_address), name);
    }

private:
    QProcess m_daemon;
    QByteArray m_address;
};

// The file manager's side of the call: it answers, or it takes the call and never answers.
class FileManagerPeer final : public QDBusVirtualObject {
    Q_OBJECT

public:
    explicit FileManagerPeer(bool answers)
        : m_answers(answers) {}

    QList<QVariantList> calls;

    QString introspect(const QString&) const override { return {}; }
    // Only ShowItems is taken; any other member returns false and is left for Qt to treat as
    // unhandled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("ShowItems"))
            return false;
        // The arguments are recorded before deciding on a reply, so a silent peer's call is
        // counted too.
        calls << message.arguments();
        if (m_answers)
            connection.send(message.createReply());
        // Returning true takes the call; without a reply the caller is left to its own timeout.
        return true;
    }

private:
    bool m_answers;
};

// Stands in for the desktop's handler of file URLs: what would have been opened.
class UrlRecorder final : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    // Named as a string in setUrlHandler, so it must stay a slot with this name and signature.
    void open(const QUrl& url) { opened << url; }
};

// Missing leaves the name unowned on a live bus; Answering and Silent register a peer; NoBus gives
// the caller a connection that never reaches a daemon.
enum class FileManager { Missing, Answering, Silent, NoBus };

} // namespace

// Registered so FileManager can be a data column.
Q_DECLARE_METATYPE(FileManager)

class TestFileManagerReveal final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // One bus for the whole run, started in initTestCase and stopped in cleanupTestCase.
    std::unique_ptr<PrivateBus> m_bus;
    UrlRecorder m_urls;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_bus = std::make_unique<PrivateBus>(m_dir.path());
        QVERIFY2(m_bus->isUp(), "dbus-daemon did not start");
        // From here, opening any file URL calls m_urls.open instead of the desktop.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
    }
    void cleanupTestCase() {
        // The handler is removed before the bus goes, leaving the desktop's handling as it was
        // found.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        m_bus.reset();
    }
    // Cleared before each row, so each row sees only its own fallback opens.
    void init() { m_urls.opened.clear(); }

    // Whatever the file manager does, reveal returns at once and the event loop goes on; the
    // item's folder opens when the file manager is missing, fails or does not answer in time.
    void revealNeverWaits_data() {
        QTest::addColumn<FileManager>("fileManager");
        QTest::addColumn<bool>("shown");
        QTest::newRow("answers") << FileManager::Answering << true;
        QTest::newRow("none on the bus") << FileManager::Missing << false;
        QTest::newRow("never answers") << FileManager::Silent << false;
        QTest::newRow("no bus at all") << FileManager::NoBus << false;
    }
    void revealNeverWaits() {
        QFETCH(FileManager, fileManager);
        QFETCH(bool, shown);
        // The item sits in a subfolder with a space and non-ASCII characters in its name; that
        // folder is what the fallback should open.
        const QString item = m_dir.filePath(QStringLiteral("作品/报告 1.pdf"));
        test::writeFile(item, "data");
        // The row's tag makes the connection names below unique, because connections with the same
        // name would be shared across rows.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());

        FileManagerPeer peer(fileManager == FileManager::Answering);
        QDBusConnection peerBus = m_bus->connect(QStringLiteral("peer ") + tag);
        // Runs at the end of the row, also when a QVERIFY returns early; the guard declared later,
        // hangUp, runs first.
        const auto leave = qScopeGuard([&] {
            peerBus.unregisterService(fileManagerService);
            peerBus.unregisterObject(fileManagerPath);
            QDBusConnection::disconnectFromBus(peerBus.name());
        });
        if (fileManager == FileManager::Answering || fileManager == FileManager::Silent) {
            QVERIFY(peerBus.registerVirtualObject(fileManagerPath, &peer));
            QVERIFY(peerBus.registerService(fileManagerService));
        }
        // A connection to a socket path that does not exist, so the reveal is handed a bus that is
        // not connected.
        const QDBusConnection callerBus =
            fileManager == FileManager::NoBus
                ? QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                QStringLiteral("dead ") + tag)
                : m_bus->connect(QStringLiteral("caller ") + tag);
        const auto hangUp =
            qScopeGuard([&] { QDBusConnection::disconnectFromBus(callerBus.name()); });
        // Long enough that a caller that waits for the answer is caught by the clock below.
        constexpr int timeoutMs = 1500;
        FileManagerReveal reveal(callerBus, timeoutMs);
        QSignalSpy finished(&reveal, &FileManagerReveal::finished);

        bool loopRan = false;
        // Queued before the reveal; it fires only if control gets back to the event loop, which
        // proves reveal did not block it.
        QTimer::singleShot(0, [&] { loopRan = true; });
        QElapsedTimer clock;
        clock.start();
        reveal.reveal(item);
        // 100 ms against a 1500 ms call timeout: a reveal that waited for a silent peer would fail
        // here.
        QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY(loopRan);
        // A silent peer never answers, so right after the loop ran the timeout has not passed and
        // nothing has finished yet.
        if (fileManager == FileManager::Silent)
            QVERIFY(finished.isEmpty());

        // One finished signal within the timeout plus 5 seconds; for the silent peer it comes from
        // the timeout.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, timeoutMs + 5000);
        QCOMPARE(finished.first().at(0).toString(), item);
        QCOMPARE(finished.first().at(1).toBool(), shown);
        const QList<QUrl> folder{QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("作品")))};
        // The folder is opened only when the file manager did not show the item; an answered call
        // opens nothing.
        QCOMPARE(m_urls.opened, shown ? QList<QUrl>() : folder);
        if (fileManager == FileManager::Answering || fileManager == FileManager::Silent) {
            // The peer received one call whose first argument is a list holding just the item's
            // file URL.
            QCOMPARE(peer.calls.size(), 1);
            QCOMPARE(peer.calls.first().at(0).toStringList(),
                     QStringList{QUrl::fromLocalFile(item).toString()});
        }
    }
};

QTEST_MAIN(TestFileManagerReveal)
#include "tst_filemanagerreveal.moc"
