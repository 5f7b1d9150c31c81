#include "ChannelConnection.h"

#include "ChannelMessage.h"

#include <QLocalSocket>

namespace vondle {

namespace {

// What Qt may hold unread on top of our own buffer; with the header check first, a peer can
// never make us keep more than this beyond the payload length we accepted.
constexpr qint64 kSocketBufferBytes = 64 * 1024;

} // namespace

ChannelConnection::ChannelConnection(UniqueFd peer, const ChannelHandler& handler, QObject* parent)
    : QObject(parent)
    , m_handler(handler)
    , m_socket(new QLocalSocket(this)) {
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &ChannelConnection::drop);
    connect(m_socket, &QLocalSocket::readyRead, this, &ChannelConnection::readAvailable);
    connect(m_socket, &QLocalSocket::disconnected, this, &ChannelConnection::finish);
    m_socket->setReadBufferSize(kSocketBufferBytes);
    if (!m_socket->setSocketDescriptor(peer.get())) {
        QMetaObject::invokeMethod(this, &ChannelConnection::finish, Qt::QueuedConnection);
        return;
    }
    peer.release();
    m_timeout.start(kReadTimeoutMs);
}

ChannelConnection::~ChannelConnection() = default;

void ChannelConnection::readAvailable() {
    if (m_done)
        return;
    if (m_length < 0) {
        if (m_socket->bytesAvailable() < ChannelMessage::kHeaderBytes)
            return;
        const std::optional<qsizetype> length =
            ChannelMessage::payloadLength(m_socket->read(ChannelMessage::kHeaderBytes));
        if (!length) {
            drop();
            return;
        }
        m_length = *length;
    }
    m_payload += m_socket->read(m_length - m_payload.size());
    if (m_payload.size() == m_length)
        answer();
}

void ChannelConnection::answer() {
    m_done = true;
    const std::optional<ChannelRequest> request = ChannelMessage::decodeRequest(m_payload);
    m_payload = QByteArray();
    if (!request) {
        drop();
        return;
    }
    const std::optional<QByteArray> frame = ChannelMessage::encodeAnswer(m_handler(*request));
    if (!frame) {
        drop();
        return;
    }
    m_socket->write(*frame);
    // Out now, not on a later pass of the event loop: what the handler set off (a raised
    // window repainting, a job starting) would otherwise keep the caller waiting.
    m_socket->flush();
    // Closes once the answer is out; the timer still ends a peer that never takes it.
    m_socket->disconnectFromServer();
}

void ChannelConnection::drop() {
    m_done = true;
    m_socket->abort();
    finish();
}

void ChannelConnection::finish() {
    if (m_finished)
        return;
    m_finished = true;
    m_timeout.stop();
    Q_EMIT finished();
}

} // namespace vondle
