#include "integration/channel/ChannelConnection.h"

#include "integration/channel/ChannelMessage.h"

#include <cerrno>
#include <sys/socket.h>

namespace vondle {

namespace {

// The whole of a short message, or false. An answer is far smaller than a fresh socket's
// buffer, so a write that would wait means a peer that is not reading: it is let go.
bool sendAll(int fd, QByteArrayView bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t sent =
            ::send(fd, bytes.data() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent > 0)
            done += sent;
        else if (sent < 0 && errno == EINTR)
            continue;
        else
            return false;
    }
    return true;
}

} // namespace

ChannelConnection::ChannelConnection(UniqueFd peer, const ChannelHandler& handler, QObject* parent)
    : QObject(parent)
    , m_handler(handler)
    , m_peer(std::move(peer))
    , m_notifier(m_peer.get(), QSocketNotifier::Read) {
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &ChannelConnection::giveUpWaiting);
    connect(&m_notifier, &QSocketNotifier::activated, this, &ChannelConnection::readable);
    m_timeout.start(kReadTimeoutMs);
}

ChannelConnection::~ChannelConnection() = default;

void ChannelConnection::readable() {
    switch (m_step) {
    case Step::Request:
        readRequest();
        return;
    case Step::Confirmation:
        readConfirmation();
        return;
    case Step::Done:
        return;
    }
}

ChannelConnection::Read ChannelConnection::fill(qsizetype size) {
    while (m_buffer.size() < size) {
        const qsizetype before = m_buffer.size();
        m_buffer.resize(size);
        const ssize_t got =
            ::recv(m_peer.get(), m_buffer.data() + before, size_t(size - before), 0);
        m_buffer.resize(before + std::max<qsizetype>(got, 0));
        if (got > 0 || (got < 0 && errno == EINTR))
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Read::Pending;
        return Read::Ended;
    }
    return Read::Complete;
}

void ChannelConnection::readRequest() {
    if (m_length < 0) {
        const Read header = fill(ChannelMessage::kHeaderBytes);
        if (header == Read::Pending)
            return;
        const std::optional<qsizetype> length =
            header == Read::Complete ? ChannelMessage::payloadLength(m_buffer) : std::nullopt;
        if (!length) {
            finish();
            return;
        }
        m_length = *length;
        m_buffer.clear();
    }
    switch (fill(m_length)) {
    case Read::Pending:
        return;
    case Read::Ended:
        finish();
        return;
    case Read::Complete:
        answer();
        return;
    }
}

void ChannelConnection::answer() {
    std::optional<FinderRequest> request = ChannelMessage::decodeRequest(m_buffer);
    m_buffer = QByteArray();
    if (!request) {
        finish();
        return;
    }
    const ChannelAnswer reply = m_handler.decide(*request);
    const std::optional<QByteArray> frame = ChannelMessage::encodeAnswer(reply);
    // A peer that has gone by now fails the write: its request is dropped undone.
    if (!frame || !sendAll(m_peer.get(), *frame) || !reply.taken) {
        finish();
        return;
    }
    m_request = std::move(request);
    m_step = Step::Confirmation;
    m_timeout.start(kReadTimeoutMs);
}

void ChannelConnection::readConfirmation() {
    switch (fill(ChannelMessage::confirmation().size())) {
    case Read::Pending:
        return;
    case Read::Ended:
        finish();
        return;
    case Read::Complete:
        settleConfirmation();
        return;
    }
}

void ChannelConnection::giveUpWaiting() {
    if (m_step == Step::Confirmation) {
        // From here on the peer's writes fail at its end, so it cannot take its request for
        // handed over; a confirmation it sent before is already queued and read below.
        ::shutdown(m_peer.get(), SHUT_RD);
        if (fill(ChannelMessage::confirmation().size()) == Read::Complete) {
            settleConfirmation();
            return;
        }
    }
    finish();
}

void ChannelConnection::settleConfirmation() {
    const bool confirmed = m_buffer == ChannelMessage::confirmation();
    const FinderRequest request = *m_request;
    // Copied: carrying out may run a nested event loop in which the channel, and this
    // connection with it, go away.
    const auto carryOut = m_handler.carryOut;
    finish();
    if (confirmed && carryOut)
        carryOut(request);
}

void ChannelConnection::finish() {
    if (m_step == Step::Done)
        return;
    m_step = Step::Done;
    m_timeout.stop();
    m_notifier.setEnabled(false);
    m_peer.reset();
    m_request.reset();
    Q_EMIT finished();
}

} // namespace vondle
