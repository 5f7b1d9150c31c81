#include "integration/channel/InstanceChannel.h"

#include "integration/channel/ChannelConnection.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace vondle {

namespace {

// Out of descriptors or memory: wait this long before accepting again instead of spinning on
// a queue that stays readable.
constexpr int kAcceptPauseMs = 100;

// Asked of the kernel, so no peer can claim to be someone else.
bool isFromThisUser(int peer) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return size == sizeof(credentials) && credentials.uid == ::getuid();
}

} // namespace

InstanceChannel::InstanceChannel(ChannelClaim claim, ChannelHandler handler, QObject* parent)
    : QObject(parent)
    , m_claim(std::move(claim))
    , m_handler(std::move(handler))
    , m_notifier(m_claim.listeningDescriptor(), QSocketNotifier::Read) {
    m_pause.setSingleShot(true);
    connect(&m_notifier, &QSocketNotifier::activated, this, &InstanceChannel::acceptPending);
    connect(&m_pause, &QTimer::timeout, this, [this] { m_notifier.setEnabled(true); });
}

InstanceChannel::~InstanceChannel() {
    // Peers still waiting see their connection close unanswered, which tells a launching
    // `vondle` to try again (and, once this instance is gone, to take over).
    m_notifier.setEnabled(false);
    qDeleteAll(findChildren<ChannelConnection*>(Qt::FindDirectChildrenOnly));
}

std::unique_ptr<InstanceChannel> InstanceChannel::claim(const ChannelLocation& location,
                                                        ChannelHandler handler, QString* error) {
    std::optional<ChannelClaim> taken = ChannelClaim::take(location, error);
    if (!taken)
        return nullptr;
    return std::make_unique<InstanceChannel>(std::move(*taken), std::move(handler));
}

void InstanceChannel::acceptPending() {
    while (m_open < kMaxOpenConnections) {
        UniqueFd peer(::accept4(m_claim.listeningDescriptor(), nullptr, nullptr,
                                SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!peer) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN)
                pauseAccepting();
            return;
        }
        if (isFromThisUser(peer.get()))
            admit(std::move(peer));
    }
    m_notifier.setEnabled(false);
}

void InstanceChannel::admit(UniqueFd peer) {
    auto* connection = new ChannelConnection(std::move(peer), m_handler, this);
    ++m_open;
    connect(connection, &ChannelConnection::finished, this,
            [this, connection] { connectionFinished(connection); });
}

void InstanceChannel::pauseAccepting() {
    m_notifier.setEnabled(false);
    m_pause.start(kAcceptPauseMs);
}

void InstanceChannel::connectionFinished(ChannelConnection* connection) {
    --m_open;
    connection->deleteLater();
    if (!m_pause.isActive())
        m_notifier.setEnabled(true);
}

} // namespace vondle
