#include "integration/channel/ChannelClient.h"

#include "engine/files/UniqueFd.h"
#include "integration/channel/ChannelMessage.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

namespace vondle {

namespace {

using Outcome = ChannelClient::Outcome;

// A server that is still starting accepts within microseconds of its lock; this keeps the retry
// loop from spinning without adding noticeably to the wait.
constexpr std::chrono::milliseconds kRetryPause{5};

// False when the deadline passed before `fd` was ready.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int waited = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (waited > 0)
            return true;
        if (waited == 0 || errno != EINTR)
            return false;
    }
}

UniqueFd connectTo(const ChannelLocation& location) {
    const QByteArray path = QFile::encodeName(location.socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof(address.sun_path)))
        return {};
    std::memcpy(address.sun_path, path.constData(), path.size() + 1);
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket)
        return {};
    // A local stream socket connects at once or fails at once (EAGAIN when the queue is full).
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return {};
    return socket;
}

Outcome writeAll(int fd, QByteArrayView bytes, const QDeadlineTimer& deadline) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::send(fd, bytes.data() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (written > 0) {
            done += written;
        } else if (errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, deadline))
                return Outcome::TimedOut;
        } else if (errno != EINTR) {
            return Outcome::Dropped;
        }
    }
    return Outcome::Answered;
}

Outcome readExactly(int fd, QByteArray& into, qsizetype size, const QDeadlineTimer& deadline) {
    into.resize(size);
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got = ::recv(fd, into.data() + done, size_t(size - done), 0);
        if (got > 0) {
            done += got;
        } else if (got == 0) {
            return Outcome::Dropped;
        } else if (errno == EAGAIN) {
            if (!waitFor(fd, POLLIN, deadline))
                return Outcome::TimedOut;
        } else if (errno != EINTR) {
            return Outcome::Dropped;
        }
    }
    return Outcome::Answered;
}

sigset_t terminationSignals() {
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        ::sigaddset(&set, signalNumber);
    return set;
}

// Tells the instance to carry the request out. The confirmation is queued at the instance when
// the send succeeds and refused when the instance gave up waiting, so success here means the
// request will be carried out. From then on a termination signal would end the caller as if it
// had failed: the signals stay blocked, and the caller only reports the success and exits.
bool confirm(int fd) {
    const sigset_t signals = terminationSignals();
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &signals, &previous);
    const QByteArrayView confirmation = ChannelMessage::confirmation();
    ssize_t sent = -1;
    do {
        sent = ::send(fd, confirmation.data(), size_t(confirmation.size()), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // Two bytes on a socket that has only carried a request: they go whole or not at all.
    if (sent == confirmation.size())
        return true;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return false;
}

} // namespace

ChannelClient::Attempt ChannelClient::attempt(const ChannelLocation& location, QByteArrayView frame,
                                              const QDeadlineTimer& deadline) {
    const UniqueFd socket = connectTo(location);
    if (!socket)
        return {Outcome::Unreachable, {}};
    if (const Outcome written = writeAll(socket.get(), frame, deadline);
        written != Outcome::Answered)
        return {written, {}};
    QByteArray header;
    if (const Outcome read =
            readExactly(socket.get(), header, ChannelMessage::kHeaderBytes, deadline);
        read != Outcome::Answered)
        return {read, {}};
    const std::optional<qsizetype> length = ChannelMessage::payloadLength(header);
    if (!length)
        return {Outcome::Dropped, {}};
    QByteArray payload;
    if (const Outcome read = readExactly(socket.get(), payload, *length, deadline);
        read != Outcome::Answered)
        return {read, {}};
    const std::optional<ChannelAnswer> answer = ChannelMessage::decodeAnswer(payload);
    if (!answer)
        return {Outcome::Dropped, {}};
    if (answer->taken && !confirm(socket.get()))
        return {Outcome::Dropped, {}};
    return {Outcome::Answered, *answer};
}

void ChannelClient::pauseBeforeRetry(const QDeadlineTimer& deadline) {
    const auto left =
        deadline.isForever()
            ? kRetryPause
            : std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()));
    std::this_thread::sleep_for(std::min(kRetryPause, left));
}

std::optional<ChannelAnswer> ChannelClient::send(const ChannelLocation& location,
                                                 const FinderRequest& request, int timeoutMs) {
    const std::optional<QByteArray> frame = ChannelMessage::encodeRequest(request);
    if (!frame)
        return std::nullopt;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const Attempt tried = attempt(location, *frame, deadline);
        if (tried.outcome == Outcome::Answered)
            return tried.answer;
        if (tried.outcome == Outcome::TimedOut || deadline.hasExpired())
            return std::nullopt;
        pauseBeforeRetry(deadline);
    }
}

} // namespace vondle
