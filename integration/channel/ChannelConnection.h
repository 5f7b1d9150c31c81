#pragma once

#include "engine/files/UniqueFd.h"
#include "integration/channel/ChannelHandler.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <optional>

namespace vondle {

// One peer of the running instance, from accept to close: it reads one framed request within a
// time limit, has the handler decide it and writes the answer back; after an answer "taken" it
// waits, within the same limit, for the peer's confirmation and only then has the request
// carried out. Anything else (a header over the bounds, a payload that does not decode, a peer
// that stops, stays silent or leaves) closes the connection and carries nothing out.
//
// The peer's descriptor is read directly and never more than the step in hand needs, so a peer
// can make the instance hold at most the payload length it declared within the bounds.
class ChannelConnection final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChannelConnection)

public:
    // Long enough for any honest local peer to write 1 MiB, or to confirm an answer it has just
    // read; short enough that a silent one holds nothing for long.
    static constexpr int kReadTimeoutMs = 2000;

    // `peer` (non-blocking) must already be known to belong to this user; `handler` must outlive
    // this object.
    ChannelConnection(UniqueFd peer, const ChannelHandler& handler, QObject* parent);
    ~ChannelConnection() override;

Q_SIGNALS:
    // Emitted once, when the connection is closed for good; the owner may delete it then.
    void finished();

private:
    enum class Step { Request, Confirmation, Done };
    enum class Read { Complete, Pending, Ended };

    void readable();
    void readRequest();
    void answer();
    void readConfirmation();
    void giveUpWaiting();
    void settleConfirmation();
    // Reads into m_buffer until it holds `size` bytes.
    Read fill(qsizetype size);
    void finish();

    const ChannelHandler& m_handler;
    UniqueFd m_peer;
    QSocketNotifier m_notifier;
    QTimer m_timeout;
    Step m_step = Step::Request;
    qsizetype m_length = -1; // the declared payload length, once the header is in
    QByteArray m_buffer;
    std::optional<FinderRequest> m_request; // decided "taken" (as decide left it), unconfirmed
};

} // namespace vondle
