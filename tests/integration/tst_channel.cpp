#include "common/ChannelTestSupport.h"
#include "common/TestSupport.h"
#include "engine/files/UniqueFd.h"
#include "integration/channel/ChannelClaim.h"
#include "integration/channel/ChannelClient.h"
#include "integration/channel/ChannelConnection.h"
#include "integration/channel/ChannelElection.h"
#include "integration/channel/ChannelLocation.h"
#include "integration/channel/ChannelMessage.h"
#include "integration/channel/InstanceChannel.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vondle;
using namespace vondle::test;
using namespace std::chrono_literals;
using Kind = FinderRequest::Kind;

namespace vondle {

// Readable failures for QCOMPARE.
char* toString(const ChannelAnswer& answer) {
    return QTest::toString(
        (answer.taken ? QStringLiteral("taken: ") : QStringLiteral("refused: ")) + answer.message);
}
char* toString(const std::optional<ChannelAnswer>& answer) {
    return answer ? toString(*answer) : qstrdup("no answer");
}

} // namespace vondle

Q_DECLARE_METATYPE(FinderRequest)

namespace {

constexpr int kClientTimeoutMs = 5000;
const QString kExtractRefusal =
    QStringLiteral("快速解压仅支持 ZIP、7z、RAR、TAR 等压缩文件；分卷请选择第一卷。");

// Runs the event loop (and so any channel this thread serves) until `done` holds.
template <class Done>
bool spinUntil(Done done, int timeoutMs = 20000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(1);
    }
    return true;
}

template <class T>
bool isReady(const std::future<T>& future) {
    return future.wait_for(0s) == std::future_status::ready;
}

// Does blocking client work on another thread while this one serves.
template <class Work>
auto whileServing(Work work) {
    auto future = std::async(std::launch::async, std::move(work));
    spinUntil([&] { return isReady(future); });
    return future.get();
}

// A peer that speaks raw bytes: what the server sent back, and whether it closed on us.
struct RawExchange {
    bool connected = false;
    qint64 written = 0;
    bool writeFailed = false;
    QByteArray received;
    bool closedByServer = false;
};

sockaddr_un addressOf(const QString& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = encoded(socketPath);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
    return address;
}

// `connected`, when given, is fulfilled once the connection is made.
RawExchange exchangeRaw(const QString& socketPath, const QByteArray& bytes, bool closeWriting,
                        int waitMs, std::promise<void>* connected = nullptr) {
    RawExchange result;
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = addressOf(socketPath);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return result;
    result.connected = true;
    if (connected)
        connected->set_value();
    const timeval limit{waitMs / 1000, (waitMs % 1000) * 1000};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    while (result.written < bytes.size()) {
        const ssize_t sent = ::send(socket.get(), bytes.constData() + result.written,
                                    size_t(bytes.size() - result.written), MSG_NOSIGNAL);
        if (sent <= 0) {
            result.writeFailed = true;
            break;
        }
        result.written += sent;
    }
    if (closeWriting)
        ::shutdown(socket.get(), SHUT_WR);
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(socket.get(), buffer, sizeof(buffer), 0);
        if (got > 0) {
            result.received.append(buffer, got);
            continue;
        }
        result.closedByServer = got == 0 || errno == ECONNRESET;
        break;
    }
    return result;
}

// One channel served by this test's thread, recording what its handler decided and what it
// carried out.
struct Served {
    QTemporaryDir dir;
    ChannelLocation location = ChannelLocation::inFolder(dir.path());
    QList<FinderRequest> decided;
    QList<FinderRequest> received; // carried out
    ChannelAnswer reply{true, {}};
    std::unique_ptr<InstanceChannel> channel;
    int listener = -1; // the channel's listening socket, to see peers waiting in its queue

    Served() {
        std::optional<ChannelClaim> claim = ChannelClaim::take(location);
        if (!claim)
            return;
        listener = claim->listeningDescriptor();
        channel = std::make_unique<InstanceChannel>(
            std::move(*claim), ChannelHandler{[this](const FinderRequest& request) {
                                                  decided.append(request);
                                                  return reply;
                                              },
                                              [this](const FinderRequest& request) {
                                                  received.append(request);
                                              }});
    }
    // Whether a peer has connected and waits to be accepted, within `timeoutMs`. Nothing is
    // accepted: the channel still finds the peer in its queue.
    bool peerWaiting(int timeoutMs = 10000) const {
        pollfd queue{listener, POLLIN, 0};
        return ::poll(&queue, 1, timeoutMs) == 1 && (queue.revents & POLLIN);
    }
    std::optional<ChannelAnswer> send(const FinderRequest& request,
                                      int timeoutMs = kClientTimeoutMs) {
        const ChannelLocation where = location;
        return whileServing(
            [where, request, timeoutMs] { return ChannelClient::send(where, request, timeoutMs); });
    }
};

QString peerProgram() {
    return test::testBinDir() + QStringLiteral("/channel_peer");
}

QStringList outputLines(QProcess& process) {
    return QString::fromUtf8(process.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestChannel final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Whatever the handler decides reaches the caller unchanged, Chinese sentences included.
    void answersReachTheClient_data() {
        QTest::addColumn<FinderRequest>("request");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("message");
        QTest::newRow("open, taken") << FinderRequest{Kind::Open, {}} << true << QString();
        QTest::newRow("compress, taken") << FinderRequest{Kind::Compress,
                                                          {QStringLiteral("/home/用户/资料"),
                                                           QStringLiteral("/tmp/a \"b\"\n.txt")}}
                                         << true << QString();
        QTest::newRow("extract, refused")
            << FinderRequest{Kind::Extract, {QStringLiteral("/home/用户/notes.txt")}} << false
            << kExtractRefusal;
    }

    void answersReachTheClient() {
        QFETCH(FinderRequest, request);
        QFETCH(bool, taken);
        QFETCH(QString, message);
        Served served;
        QVERIFY(served.channel);
        served.reply = {taken, message};
        const std::optional<ChannelAnswer> answer = served.send(request);
        QVERIFY(answer);
        QCOMPARE(answer->taken, taken);
        QCOMPARE(answer->message, message);
        QCOMPARE(served.decided, QList<FinderRequest>{request});
        // The client confirms a taken answer before it returns, and the server carries the
        // request out as soon as the confirmation is in.
        if (taken)
            QTRY_COMPARE(served.received, QList<FinderRequest>{request});
        else
            QCOMPARE(served.received, QList<FinderRequest>());
    }

    // The bounds hold on both sides: 10,000 items of long, awkward names arrive whole; one item
    // more is neither sent by the client nor accepted from a peer that sends it anyway.
    void largestRequestArrivesWhole() {
        Served served;
        QVERIFY(served.channel);
        FinderRequest request{Kind::Compress, {}};
        for (int i = 0; i < ChannelMessage::kMaxItems; ++i)
            request.items << QStringLiteral("/home/用户/资料 \"%1\"\\\t/").arg(i) +
                                 QString(60, QLatin1Char('x'));
        const std::optional<QByteArray> frame = ChannelMessage::encodeRequest(request);
        QVERIFY(frame);
        QVERIFY(frame->size() > 900 * 1024);
        QCOMPARE(served.send(request), ChannelAnswer(true, {}));
        QTRY_COMPARE(served.received.size(), 1);
        QVERIFY(served.received.first() == request);

        request.items << QStringLiteral("/one/more");
        QVERIFY(!ChannelMessage::encodeRequest(request));
        QVERIFY(!served.send(request, 500));
        QCOMPARE(ChannelElection::run(served.location, request, 500).outcome,
                 ChannelElection::Outcome::TooLarge);
        const QString socket = served.location.socketPath();
        const RawExchange raw = whileServing([socket] {
            return exchangeRaw(socket, ChannelMessage::frame(extractPayload(10001)), false, 5000);
        });
        QVERIFY(raw.connected);
        QVERIFY(raw.received.isEmpty());
        QVERIFY(raw.closedByServer);
        QCOMPARE(served.received.size(), 1);
    }

    // Each bad peer is closed without an answer and without reaching the handler, and the very
    // next valid request is served as usual.
    void badPeersAreDroppedAndServingGoesOn_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closeWriting");
        QTest::newRow("garbage") << QByteArray("GET / HTTP/1.1\r\n\r\n") << false;
        QTest::newRow("garbage in a frame")
            << ChannelMessage::frame("\x00\x01\x02 not json") << false;
        QTest::newRow("wrong shape")
            << ChannelMessage::frame(R"({"kind":"extract","items":"/a.zip"})") << false;
        QTest::newRow("unknown kind")
            << ChannelMessage::frame(R"({"kind":"run","items":["/bin/sh"]})") << false;
        QTest::newRow("zero length") << ChannelMessage::frame({}) << false;
        QTest::newRow("truncated header") << QByteArray("\x00\x00", 2) << true;
        const QByteArray whole =
            *ChannelMessage::encodeRequest({Kind::Extract, {QStringLiteral("/a.zip")}});
        QTest::newRow("truncated payload") << whole.left(whole.size() - 3) << true;
        QTest::newRow("length beyond 1 MiB")
            << QByteArray::fromHex("00100001") + QByteArray(64, '{') << false;
    }

    void badPeersAreDroppedAndServingGoesOn() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closeWriting);
        Served served;
        QVERIFY(served.channel);
        const QString socket = served.location.socketPath();
        QElapsedTimer clock;
        clock.start();
        const RawExchange raw = whileServing([socket, bytes, closeWriting] {
            return exchangeRaw(socket, bytes, closeWriting, 10000);
        });
        QVERIFY(raw.connected);
        QVERIFY(raw.closedByServer);
        QCOMPARE(raw.received, QByteArray());
        // Closed on what it sent, not by the timeout for silent peers.
        QVERIFY2(clock.elapsed() < ChannelConnection::kReadTimeoutMs,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(served.received.isEmpty());
        const FinderRequest valid{Kind::Extract, {QStringLiteral("/b.zip")}};
        QCOMPARE(served.send(valid), ChannelAnswer(true, {}));
        QTRY_COMPARE(served.received, QList<FinderRequest>{valid});
    }

    // Peers that send a whole request and leave before the answer, as a launch does when it
    // gives up waiting: their requests are never carried out, whatever the server had decided,
    // and the failed writes of the answers cost it nothing.
    void peerLeavingBeforeTheAnswerHasNothingCarriedOut() {
        Served served;
        QVERIFY(served.channel);
        const FinderRequest request{Kind::Extract, {QStringLiteral("/e.zip")}};
        const QByteArray frame = *ChannelMessage::encodeRequest(request);
        for (int i = 0; i < 20; ++i) {
            UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            const sockaddr_un address = addressOf(served.location.socketPath());
            QVERIFY(::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address),
                              sizeof(address)) == 0);
            QCOMPARE(::send(socket.get(), frame.constData(), size_t(frame.size()), MSG_NOSIGNAL),
                     ssize_t(frame.size()));
        }
        // Accepted in order, so the twenty are dealt with before this one is carried out.
        const FinderRequest last{Kind::Open, {}};
        QCOMPARE(served.send(last), ChannelAnswer(true, {}));
        QTRY_COMPARE(served.received, QList<FinderRequest>{last});
    }

    // The second step from the peer's side: the request is carried out exactly when the peer
    // confirms the answer "taken" while the server still waits for it. A confirmation sent after
    // the server gave up fails at the peer, so the peer cannot think it handed the request over.
    void onlyAConfirmedRequestIsCarriedOut_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("carriedOut");
        QTest::addColumn<bool>("confirmationFails");
        QTest::newRow("confirms and leaves at once") << QStringLiteral("confirm") << true << false;
        QTest::newRow("leaves without confirming") << QStringLiteral("close") << false << false;
        QTest::newRow("answers something else") << QStringLiteral("garbage") << false << false;
        QTest::newRow("confirms after the server gave up")
            << QStringLiteral("confirm late") << false << true;
    }

    void onlyAConfirmedRequestIsCarriedOut() {
        QFETCH(QString, peer);
        QFETCH(bool, carriedOut);
        QFETCH(bool, confirmationFails);
        Served served;
        QVERIFY(served.channel);
        const FinderRequest request{Kind::Extract, {QStringLiteral("/f.zip")}};
        const QString socketPath = served.location.socketPath();
        struct PeerSaw {
            QByteArray answer;
            bool confirmationFailed = false;
        };
        const PeerSaw saw = whileServing([socketPath, request, peer] {
            PeerSaw result;
            UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            const sockaddr_un address = addressOf(socketPath);
            if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address),
                          sizeof(address)) != 0)
                return result;
            const QByteArray frame = *ChannelMessage::encodeRequest(request);
            ::send(socket.get(), frame.constData(), size_t(frame.size()), MSG_NOSIGNAL);
            const QByteArray expected = *ChannelMessage::encodeAnswer({true, {}});
            result.answer.resize(expected.size());
            if (::recv(socket.get(), result.answer.data(), size_t(expected.size()), MSG_WAITALL) !=
                expected.size())
                return result;
            if (peer == QStringLiteral("close"))
                return result;
            if (peer == QStringLiteral("confirm late")) {
                // The server closes its end once it stops waiting.
                char byte = 0;
                while (::recv(socket.get(), &byte, 1, 0) > 0) {
                }
            }
            const QByteArray reply = peer == QStringLiteral("garbage")
                                         ? QByteArray("no")
                                         : ChannelMessage::confirmation().toByteArray();
            result.confirmationFailed = ::send(socket.get(), reply.constData(),
                                               size_t(reply.size()), MSG_NOSIGNAL) != reply.size();
            return result;
        });
        QCOMPARE(saw.answer, *ChannelMessage::encodeAnswer({true, {}}));
        QCOMPARE(saw.confirmationFailed, confirmationFails);
        QCOMPARE(served.decided, QList<FinderRequest>{request});
        // Whatever the server does with this peer, it is done before it serves the next one.
        const FinderRequest next{Kind::Open, {}};
        QCOMPARE(served.send(next), ChannelAnswer(true, {}));
        QTRY_COMPARE(served.received.size(), carriedOut ? 2 : 1);
        QCOMPARE(served.received.last(), next);
        if (carriedOut)
            QCOMPARE(served.received.first(), request);
    }

    // A declared length over the bound is refused from the header: the rest is never read, so
    // the peer's writes fail long before it could have sent what it declared.
    void oversizedMessageIsCutOffUnread() {
        Served served;
        QVERIFY(served.channel);
        const QByteArray flood = QByteArray::fromHex("00800000") + QByteArray(8 << 20, 'a');
        const QString socket = served.location.socketPath();
        const RawExchange raw =
            whileServing([socket, flood] { return exchangeRaw(socket, flood, false, 10000); });
        QVERIFY(raw.connected);
        QVERIFY(raw.writeFailed);
        QVERIFY2(raw.written < ChannelMessage::kMaxPayloadBytes,
                 qPrintable(QString::number(raw.written)));
        QVERIFY(served.received.isEmpty());
        QCOMPARE(served.send({Kind::Open, {}}), ChannelAnswer(true, {}));
    }

    // A peer that connects and says nothing is closed after the read timeout, and meanwhile
    // other requests are served at once.
    void silentPeerIsClosedWithoutHoldingOthersUp() {
        Served served;
        QVERIFY(served.channel);
        const QString socket = served.location.socketPath();
        QElapsedTimer clock;
        clock.start();
        std::promise<void> connected;
        std::future<void> silentConnected = connected.get_future();
        auto silent = std::async(std::launch::async, [socket, &connected] {
            return exchangeRaw(socket, {}, false, 15000, &connected);
        });
        // The silent peer is first in the queue before the valid one connects.
        QVERIFY(silentConnected.wait_for(10s) == std::future_status::ready);
        const ChannelLocation where = served.location;
        auto valid = std::async(std::launch::async, [where] {
            return ChannelClient::send(where, {Kind::Extract, {QStringLiteral("/c.zip")}},
                                       kClientTimeoutMs);
        });
        QVERIFY(spinUntil([&] { return isReady(valid); }));
        QVERIFY(!isReady(silent));
        QCOMPARE(valid.get(), ChannelAnswer(true, {}));
        QVERIFY(spinUntil([&] { return isReady(silent); }));
        const RawExchange raw = silent.get();
        QVERIFY(raw.connected);
        QVERIFY(raw.closedByServer);
        QVERIFY(raw.received.isEmpty());
        QVERIFY2(clock.elapsed() >= 1500 && clock.elapsed() < 10000,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(served.received.size(), 1);
    }

    // The kernel names each peer's user; a peer of another user is closed unread even when
    // the folder and socket file would let it in.
    void peerOfAnotherUserIsDropped() {
        if (!isRoot())
            QSKIP("needs root to run a peer as another user (uid 65534)");
        Served served;
        QVERIFY(served.channel);
        QVERIFY(::chmod(encoded(served.dir.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(encoded(served.location.socketPath()).constData(), 0666) == 0);
        QProcess peer;
        peer.start(peerProgram(),
                   {QStringLiteral("as-uid"), QStringLiteral("65534"), served.location.folder()});
        QVERIFY(spinUntil([&] { return peer.state() == QProcess::NotRunning; }));
        QCOMPARE(peer.exitCode(), 0);
        QCOMPARE(outputLines(peer), QStringList{QStringLiteral("dropped")});
        QVERIFY(served.received.isEmpty());
        QCOMPARE(served.send({Kind::Open, {}}), ChannelAnswer(true, {}));
    }

    // Launches at the same moment: exactly one serves, and it handles every other launch's
    // request exactly once. Several rounds in one folder, each after the last server quit.
    void simultaneousLaunchesElectOneServer() {
        QTemporaryDir dir;
        constexpr int kLaunches = 3;
        for (int round = 0; round < 4; ++round) {
            const qint64 start = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count() +
                                 400'000'000;
            std::vector<std::unique_ptr<QProcess>> launches;
            for (int i = 0; i < kLaunches; ++i) {
                launches.push_back(std::make_unique<QProcess>());
                launches.back()->start(
                    peerProgram(), {QStringLiteral("elect"), dir.path(), QString::number(start),
                                    QString::number(kLaunches - 1), QStringLiteral("extract"),
                                    QStringLiteral("/round-%1/launch-%2.zip").arg(round).arg(i)});
            }
            QStringList servers;
            QStringList handled;
            int answered = 0;
            for (int i = 0; i < kLaunches; ++i) {
                QProcess& launch = *launches[i];
                QVERIFY(launch.waitForFinished(30000));
                QCOMPARE(launch.exitCode(), 0);
                const QStringList lines = outputLines(launch);
                if (lines.value(0) == QStringLiteral("serving")) {
                    servers << QString::number(i);
                    handled += lines.mid(1);
                } else {
                    QCOMPARE(lines, QStringList{QStringLiteral("answered 1 ")});
                    ++answered;
                }
            }
            QCOMPARE(servers.size(), 1);
            QCOMPARE(answered, kLaunches - 1);
            QStringList expected;
            for (int i = 0; i < kLaunches; ++i) {
                if (QString::number(i) != servers.first())
                    expected << QStringLiteral("handled extract /round-%1/launch-%2.zip")
                                    .arg(round)
                                    .arg(i);
            }
            handled.sort();
            QCOMPARE(handled, expected);
        }
    }

    // An instance that is stopped while launches send it a request: each launch gives up when
    // its time is up, and once the instance runs again it carries none of them out. The launch
    // the user retries then is carried out, exactly once.
    void stoppedInstanceCarriesOutNoAbandonedRequest() {
        QTemporaryDir dir;
        QProcess instance;
        instance.start(peerProgram(), {QStringLiteral("serve"), dir.path()});
        QVERIFY(instance.waitForReadyRead(10000));
        QCOMPARE(outputLines(instance), QStringList{QStringLiteral("serving")});
        const pid_t pid = pid_t(instance.processId());
        const ChannelLocation location = ChannelLocation::inFolder(dir.path());
        const FinderRequest request{Kind::Extract, {QStringLiteral("/stopped/a.zip")}};
        const auto sendOnce = [location](const FinderRequest& sent, int timeoutMs) {
            // On a thread of its own: a confirmed request leaves the sender's signals blocked.
            return std::async(std::launch::async,
                              [location, sent, timeoutMs] {
                                  return ChannelClient::send(location, sent, timeoutMs);
                              })
                .get();
        };

        QCOMPARE(::kill(pid, SIGSTOP), 0);
        QCOMPARE(sendOnce(request, 500), std::nullopt);
        QCOMPARE(sendOnce(request, 500), std::nullopt);
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QCOMPARE(sendOnce(request, kClientTimeoutMs), ChannelAnswer(true, {}));
        // Requests are taken in their order, so once this one is handled every earlier one
        // has been dealt with.
        const FinderRequest last{Kind::Open, {QStringLiteral("/last")}};
        QCOMPARE(sendOnce(last, kClientTimeoutMs), ChannelAnswer(true, {}));
        QStringList handled;
        const auto lastHandled = [&] {
            handled += outputLines(instance);
            return handled.contains(QStringLiteral("handled open /last"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(lastHandled(), 10000);
        QCOMPARE(handled, (QStringList{QStringLiteral("handled extract /stopped/a.zip"),
                                       QStringLiteral("handled open /last")}));
        instance.kill();
        QVERIFY(instance.waitForFinished(10000));
    }

    // A socket file that no live instance listens on: a client gives up when its time is up,
    // and the next launch takes the location over.
    void staleSocketIsTakenOver_data() {
        QTest::addColumn<bool>("killInstance");
        QTest::newRow("instance killed") << true;
        QTest::newRow("socket file left behind") << false;
    }

    void staleSocketIsTakenOver() {
        QFETCH(bool, killInstance);
        QTemporaryDir dir;
        const ChannelLocation location = ChannelLocation::inFolder(dir.path());
        if (killInstance) {
            QProcess instance;
            instance.start(peerProgram(), {QStringLiteral("serve"), dir.path()});
            QVERIFY(instance.waitForReadyRead(10000));
            QCOMPARE(outputLines(instance), QStringList{QStringLiteral("serving")});
            instance.kill();
            QVERIFY(instance.waitForFinished(10000));
        } else {
            // Bound, never listened on, then closed: what a crash between the two leaves.
            UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM, 0));
            const sockaddr_un address = addressOf(location.socketPath());
            QVERIFY(::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address),
                           sizeof(address)) == 0);
        }
        QVERIFY(QFileInfo::exists(location.socketPath()));

        QElapsedTimer clock;
        clock.start();
        QVERIFY(!ChannelClient::send(location, {Kind::Open, {}}, 300));
        QVERIFY(clock.elapsed() >= 250);

        QList<FinderRequest> received;
        ChannelElection election =
            ChannelElection::run(location, {Kind::Open, {}}, kClientTimeoutMs);
        QCOMPARE(election.outcome, ChannelElection::Outcome::Serve);
        InstanceChannel channel(std::move(*election.claim),
                                {[&](const FinderRequest& request) {
                                     received.append(request);
                                     return ChannelAnswer{false, kExtractRefusal};
                                 },
                                 {}});
        const FinderRequest request{Kind::Extract, {QStringLiteral("/d.txt")}};
        QCOMPARE(whileServing([location, request] {
                     return ChannelClient::send(location, request, kClientTimeoutMs);
                 }),
                 ChannelAnswer(false, kExtractRefusal));
        QCOMPARE(received, QList<FinderRequest>{request});
    }

    // An instance that quits with a launch's request still unread: the launch is not answered
    // by it, so it takes the location itself instead of losing the request.
    void requestToQuittingInstanceIsNotLost() {
        Served served;
        QVERIFY(served.channel);
        const ChannelLocation location = served.location;
        auto launch = std::async(std::launch::async, [location] {
            return ChannelElection::run(location, {Kind::Open, {}}, kClientTimeoutMs);
        });
        // Not serving: the launch connects and waits in the queue, unanswered.
        QVERIFY(served.peerWaiting());
        QVERIFY(!isReady(launch));
        served.channel.reset();
        QVERIFY(launch.wait_for(10s) == std::future_status::ready);
        ChannelElection election = launch.get();
        QCOMPARE(election.outcome, ChannelElection::Outcome::Serve);
        QVERIFY(served.received.isEmpty());
        QVERIFY(QFileInfo::exists(location.socketPath()));
    }

    // Two claims on one location in one process: the second is refused while the first lives,
    // and the socket file goes with the first.
    void oneClaimPerLocation() {
        QTemporaryDir dir;
        const ChannelLocation location = ChannelLocation::inFolder(dir.path());
        QString error;
        std::optional<ChannelClaim> first = ChannelClaim::take(location, &error);
        QVERIFY(first);
        QCOMPARE(modeOf(location.socketPath()), mode_t(0600));
        QVERIFY(!ChannelClaim::take(location, &error));
        QCOMPARE(error, QString());
        first.reset();
        QVERIFY(!QFileInfo::exists(location.socketPath()));
        QVERIFY(ChannelClaim::take(location, &error));
    }
};

QTEST_GUILESS_MAIN(TestChannel)
#include "tst_channel.moc"
