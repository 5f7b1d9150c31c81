// A process on the channel for the channel tests. Each line it prints is one event:
//
//   elect FOLDER AT_NS EXPECT KIND ITEM...
//       waits until the wall clock reads AT_NS (so that several start at the same moment), runs
//       the election for the location in FOLDER with the request KIND ITEM..., and prints
//       "answered TAKEN MESSAGE", or "serving" followed by "handled KIND ITEM|ITEM…" for each
//       request it is sent, exiting once it has handled EXPECT of them.
//   serve FOLDER
//       takes the location, prints "serving" and takes every request until it is killed,
//       printing "handled KIND ITEM|ITEM…" for each one carried out.
//   as-uid UID FOLDER
//       becomes UID (needs root), sends one valid request and prints what became of it:
//       "answered", "dropped", "unreachable" or "timed-out".

#include "integration/channel/ChannelClient.h"
#include "integration/channel/ChannelElection.h"
#include "integration/channel/ChannelMessage.h"
#include "integration/channel/InstanceChannel.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <thread>
#include <unistd.h>

using namespace vondle;

namespace {

constexpr int kElectionTimeoutMs = 10000;
constexpr int kServeLimitMs = 20000;

void say(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

std::optional<FinderRequest::Kind> kindNamed(const QString& name) {
    if (name == QStringLiteral("open"))
        return FinderRequest::Kind::Open;
    if (name == QStringLiteral("compress"))
        return FinderRequest::Kind::Compress;
    if (name == QStringLiteral("extract"))
        return FinderRequest::Kind::Extract;
    return std::nullopt;
}

QString describe(const FinderRequest& request) {
    const char* kind = request.kind == FinderRequest::Kind::Open       ? "open"
                       : request.kind == FinderRequest::Kind::Compress ? "compress"
                                                                       : "extract";
    return QLatin1StringView(kind) + QLatin1Char(' ') + request.items.join(QLatin1Char('|'));
}

void waitUntil(qint64 wallClockNs) {
    const auto start = std::chrono::system_clock::time_point(std::chrono::nanoseconds(wallClockNs));
    std::this_thread::sleep_until(start);
}

// Serves until `expected` requests were handled (never when negative) or the limit passes.
int serve(int argc, char** argv, ChannelClaim claim, int expected) {
    QCoreApplication application(argc, argv);
    int handled = 0;
    ChannelHandler handler;
    handler.decide = [](const FinderRequest&) {
        return ChannelAnswer{true, {}};
    };
    handler.carryOut = [&](const FinderRequest& request) {
        say(QStringLiteral("handled ") + describe(request));
        if (++handled == expected)
            QTimer::singleShot(0, &application, &QCoreApplication::quit);
    };
    InstanceChannel channel(std::move(claim), handler);
    say(QStringLiteral("serving"));
    QTimer::singleShot(kServeLimitMs, &application, [] {
        say(QStringLiteral("gave up"));
        QCoreApplication::exit(3);
    });
    return QCoreApplication::exec();
}

int elect(int argc, char** argv, const QStringList& arguments) {
    const ChannelLocation location = ChannelLocation::inFolder(arguments.at(0));
    const std::optional<FinderRequest::Kind> kind = kindNamed(arguments.at(3));
    if (!kind)
        return 2;
    const FinderRequest request{*kind, arguments.mid(4)};
    waitUntil(arguments.at(1).toLongLong());
    ChannelElection election = ChannelElection::run(location, request, kElectionTimeoutMs);
    switch (election.outcome) {
    case ChannelElection::Outcome::Answered:
        say(QStringLiteral("answered ") + QString::number(int(election.answer.taken)) +
            QLatin1Char(' ') + election.answer.message);
        return 0;
    case ChannelElection::Outcome::Serve:
        return serve(argc, argv, std::move(*election.claim), arguments.at(2).toInt());
    default:
        say(QStringLiteral("failed ") + QString::number(int(election.outcome)) + QLatin1Char(' ') +
            election.error);
        return 2;
    }
}

int serveUntilKilled(int argc, char** argv, const QString& folder) {
    QString error;
    std::optional<ChannelClaim> claim =
        ChannelClaim::take(ChannelLocation::inFolder(folder), &error);
    if (!claim) {
        say(QStringLiteral("failed ") + error);
        return 2;
    }
    return serve(argc, argv, std::move(*claim), -1);
}

int sendAsUser(uid_t uid, const QString& folder) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) {
        say(QStringLiteral("cannot change user"));
        return 2;
    }
    const std::optional<QByteArray> frame =
        ChannelMessage::encodeRequest({FinderRequest::Kind::Extract, {QStringLiteral("/a.zip")}});
    const ChannelClient::Attempt tried =
        ChannelClient::attempt(ChannelLocation::inFolder(folder), *frame, QDeadlineTimer(5000));
    switch (tried.outcome) {
    case ChannelClient::Outcome::Answered:
        say(QStringLiteral("answered"));
        break;
    case ChannelClient::Outcome::Dropped:
        say(QStringLiteral("dropped"));
        break;
    case ChannelClient::Outcome::Unreachable:
        say(QStringLiteral("unreachable"));
        break;
    case ChannelClient::Outcome::TimedOut:
        say(QStringLiteral("timed-out"));
        break;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString mode = arguments.value(0);
    if (mode == QStringLiteral("elect") && arguments.size() >= 5)
        return elect(argc, argv, arguments.mid(1));
    if (mode == QStringLiteral("serve") && arguments.size() == 2)
        return serveUntilKilled(argc, argv, arguments.at(1));
    if (mode == QStringLiteral("as-uid") && arguments.size() == 3)
        return sendAsUser(uid_t(arguments.at(1).toUInt()), arguments.at(2));
    std::fputs("usage: channel_peer elect|serve|as-uid …\n", stderr);
    return 2;
}
