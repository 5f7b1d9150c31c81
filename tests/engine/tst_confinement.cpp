/*
 * Runs a probe program under the engine's confinement to show which file writes and network
 * actions a child may perform, and that a password travels only on standard input. The probe is
 * the engine's program. confined() runs it and maps the outcome to "done", "refused" or the
 * engine's own error text. writes builds a fresh folder per row, with links that lead out of the
 * writable root, then inspects the target file. network first runs each probe unconfined against a
 * loopback listener, then confined. The last test packs and opens a header-encrypted 7z archive
 * with the bundled compressor.
 */
#include "common/TestSupport.h"
#include "engine/ArchiveEngine.h"
#include "engine/EngineError.h"
#include "engine/runner/Confinement.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vondle;
using vondle::test::thrownBy;

namespace {

QString probe() {
    return vondle::test::testBinDir() + QStringLiteral("/confinement_probe");
}

// A TCP listener on 127.0.0.1 that never accepts by itself, so the test can see whether anyone
// connected.
class Listener {
public:
    // Port 0 in the zeroed address lets the kernel pick a free port, which getsockname then reads
    // back. On any failure m_port stays 0, and network() checks for that.
    Listener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The kernel completes connections into the backlog of 4 without an accept, so a connect
        // from the probe succeeds and stays pending for acceptedOne.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_fd, 4) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~Listener() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const { return m_port; }
    // Takes one pending connection, if there is one.
    bool acceptedOne() const {
        // The socket is non-blocking, so accept4 fails at once when nothing is pending instead of
        // waiting.
        const int peer = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            return false;
        ::close(peer);
        return true;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace

class TestConfinement final : public QObject {
    Q_OBJECT

private:
    // Shared by every test; its program is the probe, which reports a refusal by exiting non-zero.
    ArchiveEngine m_engine{probe()};

    // Runs the probe under the engine's confinement: "done" when what it tried worked, "refused"
    // when the probe reported a refusal, else the engine's own error.
    QString confined(const QStringList& arguments, const std::optional<QString>& writableRoot) {
        CompressorCommand command;
        command.arguments = arguments;
        command.writableRoot = writableRoot;
        const auto error = thrownBy<EngineError>(
            [&] { m_engine.session().runSync(command, m_engine.session().begin()); });
        if (!error)
            return QStringLiteral("done");
        // A non-zero exit is read as the probe's refusal. Any other error, such as a failed
        // launch, returns its description, so the caller's comparison fails with readable text.
        if (error->kind() == EngineError::Kind::CommandFailed)
            return QStringLiteral("refused");
        return error->errorDescription();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(QFile::exists(probe()));
        // Landlock ABI 1 or later is required; without it the refusals below would not happen.
        QVERIFY2(Confinement::landlockAbi() >= 1, "the kernel offers no Landlock");
    }

    // Paths name items in a fresh folder holding: root/ (the writable root) with inner.txt,
    // out -> outside/ and file-link -> existing.txt; outside/; existing.txt.
    void writes_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withRoot");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("inspect");
        QTest::addColumn<QByteArray>("expected"); // null: the item must not exist

        const auto args = [](std::initializer_list<const char*> texts) {
            QStringList result;
            for (const char* text : texts)
                result << QString::fromLatin1(text);
            return result;
        };
        const QByteArray absent;
        const QByteArray kept("keep\n");

        // A write inside the root is the only kind that succeeds.
        QTest::newRow("create inside the root")
            << args({"create", "root/new.txt"}) << true << true << QStringLiteral("root/new.txt")
            << QByteArray("probe\n");
        QTest::newRow("append inside the root")
            << args({"append", "root/inner.txt"}) << true << true
            << QStringLiteral("root/inner.txt") << QByteArray("keep\nprobe\n");
        QTest::newRow("create beside the root")
            << args({"create", "outside/new.txt"}) << true << false
            << QStringLiteral("outside/new.txt") << absent;
        // The path lies lexically under root but resolves beside it, and must be refused.
        QTest::newRow("create through ..") << args({"create", "root/../escape.txt"}) << true
                                           << false << QStringLiteral("escape.txt") << absent;
        // root/out links to outside/, so the write lands outside the root and is refused;
        // inspection looks at the real target.
        QTest::newRow("create through a link in the root")
            << args({"create", "root/out/new.txt"}) << true << false
            << QStringLiteral("outside/new.txt") << absent;
        QTest::newRow("append outside") << args({"append", "existing.txt"}) << true << false
                                        << QStringLiteral("existing.txt") << kept;
        // The link's target keeps its content, so only where a write actually lands counts, not
        // the path that reached it.
        QTest::newRow("append through a link in the root")
            << args({"append", "root/file-link"}) << true << false << QStringLiteral("existing.txt")
            << kept;
        QTest::newRow("truncate outside") << args({"truncate", "existing.txt"}) << true << false
                                          << QStringLiteral("existing.txt") << kept;
        QTest::newRow("remove outside") << args({"remove", "existing.txt"}) << true << false
                                        << QStringLiteral("existing.txt") << kept;
        // Moving the file would remove it from outside the root, so it is refused even though the
        // destination is inside.
        QTest::newRow("move from outside into the root")
            << args({"rename", "existing.txt", "root/moved.txt"}) << true << false
            << QStringLiteral("existing.txt") << kept;
        // Without a writable root, writes are refused everywhere, even in the root folder.
        QTest::newRow("no root: create") << args({"create", "root/new.txt"}) << false << false
                                         << QStringLiteral("root/new.txt") << absent;
        QTest::newRow("no root: append") << args({"append", "root/inner.txt"}) << false << false
                                         << QStringLiteral("root/inner.txt") << kept;
    }
    void writes() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withRoot);
        QFETCH(bool, allowed);
        QFETCH(QString, inspect);
        QFETCH(QByteArray, expected);

        QTemporaryDir base;
        const QDir dir(base.path());
        QVERIFY(dir.mkpath(QStringLiteral("root")) && dir.mkpath(QStringLiteral("outside")));
        vondle::test::writeFile(dir.filePath(QStringLiteral("existing.txt")), "keep\n");
        vondle::test::writeFile(dir.filePath(QStringLiteral("root/inner.txt")), "keep\n");
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside")),
                            dir.filePath(QStringLiteral("root/out"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("existing.txt")),
                            dir.filePath(QStringLiteral("root/file-link"))));
        // Index 0 is the probe's action, so only the later arguments are made into paths in the
        // fresh folder.
        for (qsizetype i = 1; i < arguments.size(); ++i)
            arguments[i] = dir.filePath(arguments[i]);

        const std::optional<QString> root =
            withRoot ? std::optional(dir.filePath(QStringLiteral("root"))) : std::nullopt;
        QCOMPARE(confined(arguments, root),
                 allowed ? QStringLiteral("done") : QStringLiteral("refused"));
        const QString inspected = dir.filePath(inspect);
        // A null expected value means the item must not exist; "keep\n" means it is unchanged.
        QCOMPARE(QFile::exists(inspected), !expected.isNull());
        if (!expected.isNull())
            QCOMPARE(vondle::test::readFile(inspected), expected);
    }

    // Each probe also runs unconfined, to show that it is the confinement that stops it.
    void network_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("allowed");

        QTest::newRow("TCP connect to 127.0.0.1") << QStringLiteral("connect") << false;
        QTest::newRow("UDP over IPv4") << QStringLiteral("udp4") << false;
        QTest::newRow("UDP over IPv6") << QStringLiteral("udp6") << false;
        QTest::newRow("UDP socket made by io_uring") << QStringLiteral("uring-udp4") << false;
        QTest::newRow("local socket") << QStringLiteral("unix") << true;
    }
    void network() {
        QFETCH(QString, action);
        QFETCH(bool, allowed);

        Listener listener;
        QVERIFY(listener.port() != 0);
        const QStringList arguments = {action, QString::number(listener.port())};

        // The unconfined run must succeed, so a confined refusal comes from the confinement and
        // not from the probe or the host.
        const auto free = vondle::test::runProcess(probe(), arguments);
        QVERIFY2(free.exitCode == 0, free.output.constData());
        // Only the TCP connect leaves a pending connection; this also consumes it before the
        // confined run.
        if (action == QStringLiteral("connect"))
            QVERIFY(listener.acceptedOne());

        QCOMPARE(confined(arguments, std::nullopt),
                 allowed ? QStringLiteral("done") : QStringLiteral("refused"));
        // No new pending connection, so the confined connect never reached the listener.
        QVERIFY(!listener.acceptedOne());
    }

    // The password reaches the child on standard input and never shows in its command line,
    // which every local user can read.
    void passwordStaysOffTheCommandLine() {
        const QString password = QStringLiteral("Sesam-öffne-dich 42");
        CompressorCommand command;
        command.arguments = {QStringLiteral("identity"), QStringLiteral("-p")};
        command.password = password;
        const QStringList lines =
            QString::fromUtf8(m_engine.session().runSync(command, m_engine.session().begin()))
                .split(QLatin1Char('\n'));

        // The probe prints two lines ending in newlines, so the split yields a third, empty
        // element.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith(QStringLiteral("cmdline=")));
        // The command line ends with the two arguments and nothing more, so the password was not
        // appended to it.
        QVERIFY(lines[0].endsWith(QStringLiteral(" identity -p ")));
        QVERIFY(!lines[0].contains(password));
        QCOMPARE(lines[1], QString(QStringLiteral("stdin=") + password));
    }

    // The bundled compressor, confined, takes the password from standard input both ways.
    void bundledCompressorUsesThePassword_data() {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("succeeds");

        QTest::newRow("test with the password")
            << QStringLiteral("t") << QStringLiteral("S3cret 7") << true;
        QTest::newRow("extract with the password")
            << QStringLiteral("x") << QStringLiteral("S3cret 7") << true;
        QTest::newRow("wrong password")
            << QStringLiteral("t") << QStringLiteral("S3cret 8") << false;
        QTest::newRow("no password") << QStringLiteral("t") << QString() << false;
    }
    void bundledCompressorUsesThePassword() {
        QFETCH(QString, verb);
        QFETCH(QString, password);
        QFETCH(bool, succeeds);

        QTemporaryDir base;
        const QDir dir(base.path());
        const QByteArray contents = "quarterly numbers nobody else may read\n";
        vondle::test::writeFile(dir.filePath(QStringLiteral("in/secret-plans.txt")), contents);
        QVERIFY(dir.mkpath(QStringLiteral("out")) && dir.mkpath(QStringLiteral("unpacked")));
        const QString archive = dir.filePath(QStringLiteral("out/a.7z"));

        ArchiveEngine engine(vondle::test::bundled7zz());
        CompressorCommand pack;
        // -mhe=on encrypts the headers so file names are hidden. The bare -p makes the compressor
        // ask for the password, which the runner supplies on standard input.
        pack.arguments = {QStringLiteral("a"),       QStringLiteral("-t7z"),
                          QStringLiteral("-mhe=on"), QStringLiteral("-p"),
                          QStringLiteral("-y"),      archive,
                          QStringLiteral("--"),      QStringLiteral("secret-plans.txt")};
        // Run from in/ so the archive stores the bare file name; only out/ is writable while
        // packing.
        pack.currentDirectory = dir.filePath(QStringLiteral("in"));
        pack.writableRoot = dir.filePath(QStringLiteral("out"));
        pack.password = QStringLiteral("S3cret 7");
        engine.session().runSync(pack, engine.session().begin());
        const QByteArray packed = vondle::test::readFile(archive);
        QVERIFY(!packed.isEmpty());
        // Neither the contents nor the file name may appear in the archive bytes.
        QVERIFY(!packed.contains(contents));
        QVERIFY(!packed.contains("secret-plans"));

        CompressorCommand open;
        open.arguments = {verb, archive};
        if (verb == QStringLiteral("x"))
            open.arguments << QString(QStringLiteral("-o") +
                                      dir.filePath(QStringLiteral("unpacked")));
        // Only the extract verb writes there; the test verb needs no writable folder but gets one
        // anyway.
        open.writableRoot = dir.filePath(QStringLiteral("unpacked"));
        open.password = password;
        const auto error = thrownBy<EngineError>(
            [&] { engine.session().runSync(open, engine.session().begin()); });
        QCOMPARE(!error, succeeds);
        if (error) {
            QCOMPARE(error->kind(), EngineError::Kind::CommandFailed);
            // The payload must not reveal the password tried; for the row without a password it
            // checks the packing password's stem instead.
            QVERIFY(!error->payload().contains(password.isEmpty() ? QStringLiteral("S3cret")
                                                                  : password));
        }
        if (verb == QStringLiteral("x"))
            QCOMPARE(
                vondle::test::readFile(dir.filePath(QStringLiteral("unpacked/secret-plans.txt"))),
                contents);
    }
};

QTEST_GUILESS_MAIN(TestConfinement)
#include "tst_confinement.moc"
