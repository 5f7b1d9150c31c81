#pragma once

#include "ChannelHandler.h"
#include "engine/files/UniqueFd.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QLocalSocket;

namespace vondle {

// One peer of the running instance, from accept to close: it reads one framed request within a
// time limit, hands a well-formed one to the handler and writes the answer back. Anything else
// (a header over the bounds, a payload that does not decode, a peer that stops or stays silent)
// closes the connection without an answer and without calling the handler.
class ChannelConnection final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChannelConnection)

public:
    // Long enough for any honest local peer to write 1 MiB; short enough that a silent one
    // holds nothing for long.
    static constexpr int kReadTimeoutMs = 2000;

    // `peer` must already be known to belong to this user; `handler` must outlive this object.
    ChannelConnection(UniqueFd peer, const ChannelHandler& handler, QObject* parent);
    ~ChannelConnection() override;

Q_SIGNALS:
    // Emitted once, when the connection is closed for good; the owner may delete it then.
    void finished();

private:
    void readAvailable();
    void answer();
    void drop();
    void finish();

    const ChannelHandler& m_handler;
    QLocalSocket* m_socket = nullptr;
    QTimer m_timeout;
    qsizetype m_length = -1; // the declared payload length, once the header is in
    QByteArray m_payload;
    bool m_done = false; // the message is in, or the peer was dropped
    bool m_finished = false;
};

} // namespace vondle
