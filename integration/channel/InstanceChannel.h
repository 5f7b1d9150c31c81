#pragma once

#include "integration/channel/ChannelClaim.h"
#include "integration/channel/ChannelHandler.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

namespace vondle {

class ChannelConnection;

// The running instance's side of the channel. Each connection from this user gets one request
// read, checked and decided by the handler, and the answer written back; a request answered
// "taken" is carried out once its caller confirms, never otherwise. A connection from any other
// user is closed before anything is read from it. Nothing else is ever done for a peer.
// A misbehaving peer costs at most one connection's bounded buffer for a bounded time: the
// channel keeps serving whatever peers do.
//
// Start-up, as the shell does it:
//
//     QString note;
//     const auto location = ChannelLocation::locate(&note);   // note → standard error
//     auto election = ChannelElection::run(*location, request, 5000);
//     // Answered: print a refusal on standard error, exit 0 when taken, else 1.
//     // Serve: make the application, then
//     InstanceChannel channel(std::move(*election.claim), {decide, carryOut});
class InstanceChannel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceChannel)

public:
    // More peers than this at once wait in the socket's queue until one is done.
    static constexpr int kMaxOpenConnections = 64;

    // Serves on the calling thread's event loop (an application object must exist) until
    // destroyed, which removes the socket and frees the location for the next instance.
    InstanceChannel(ChannelClaim claim, ChannelHandler handler, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Takes the location and serves it: nullptr when another instance holds it (`error` left
    // empty) or when it cannot be served (`error` says why).
    static std::unique_ptr<InstanceChannel> claim(const ChannelLocation& location,
                                                  ChannelHandler handler, QString* error = nullptr);

    const ChannelLocation& location() const { return m_claim.location(); }

private:
    void acceptPending();
    void admit(UniqueFd peer);
    void pauseAccepting();
    void connectionFinished(ChannelConnection* connection);

    ChannelClaim m_claim;
    ChannelHandler m_handler;
    QSocketNotifier m_notifier;
    QTimer m_pause;
    int m_open = 0;
};

} // namespace vondle
