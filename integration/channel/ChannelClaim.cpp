/*
 * Takes the single-instance claim: an exclusive, non-blocking flock on the lock file, then a fresh
 * listening Unix socket at the socket path. Because take locks first, only the lock holder ever
 * unlinks or binds the socket. The destructor unlinks the socket file before the lock is released.
 * Failures reach the caller as an optional sentence built from errno.
 */
#include "integration/channel/ChannelClaim.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vondle {

namespace {

// Reads errno, so it must run straight after the failing call; with a null `error` it does
// nothing.
void setError(QString* error, const QString& what) {
    if (error)
        *error = what + QStringLiteral("：") + QString::fromLocal8Bit(std::strerror(errno));
}

UniqueFd listenAt(const QString& socketPath, QString* error) {
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the path and its closing zero, which the memcpy copies too, so a
    // path of sizeof(sun_path) bytes or more is refused with ENAMETOOLONG.
    if (path.size() >= qsizetype(sizeof(address.sun_path))) {
        errno = ENAMETOOLONG;
        setError(error, socketPath);
        return {};
    }
    std::memcpy(address.sun_path, path.constData(), path.size() + 1);
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener) {
        setError(error, QStringLiteral("无法创建套接字"));
        return {};
    }
    // Only the holder of the lock gets here, so a file at this path was left by a dead holder.
    if (::unlink(path.constData()) != 0 && errno != ENOENT) {
        setError(error, QStringLiteral("无法移除旧的套接字 ") + socketPath);
        return {};
    }
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        setError(error, QStringLiteral("无法绑定套接字 ") + socketPath);
        return {};
    }
    // The folder already keeps others out; the socket's own mode says the same, in case the
    // folder's is ever loosened.
    if (::chmod(path.constData(), 0600) != 0 || ::listen(listener.get(), SOMAXCONN) != 0) {
        // A bound socket that cannot be restricted or cannot listen is unlinked again, so no file
        // is left that nobody serves.
        setError(error, QStringLiteral("无法在套接字上监听 ") + socketPath);
        ::unlink(path.constData());
        return {};
    }
    return listener;
}

} // namespace

ChannelClaim::ChannelClaim(ChannelLocation location, UniqueFd lock, UniqueFd listener)
    : m_location(std::move(location))
    , m_lock(std::move(lock))
    , m_listener(std::move(listener)) {}

ChannelClaim::~ChannelClaim() {
    // With no listener held, the socket file is left untouched.
    if (!m_listener)
        return;
    ::unlink(QFile::encodeName(m_location.socketPath()).constData());
    m_listener.reset();
    m_lock.reset();
}

std::optional<ChannelClaim> ChannelClaim::take(const ChannelLocation& location, QString* error) {
    if (error)
        error->clear();
    const QByteArray lockPath = QFile::encodeName(location.lockPath());
    UniqueFd lock(::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) {
        setError(error, QStringLiteral("无法打开锁文件 ") + location.lockPath());
        return std::nullopt;
    }
    // EWOULDBLOCK means another process holds the lock; `error` then stays empty, as cleared
    // above, so the caller can tell this from a failure.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            setError(error, QStringLiteral("无法锁定 ") + location.lockPath());
        return std::nullopt;
    }
    UniqueFd listener = listenAt(location.socketPath(), error);
    if (!listener)
        return std::nullopt;
    return ChannelClaim(location, std::move(lock), std::move(listener));
}

} // namespace vondle
