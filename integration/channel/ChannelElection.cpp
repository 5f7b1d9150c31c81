#include "integration/channel/ChannelElection.h"

#include "integration/channel/ChannelClient.h"
#include "integration/channel/ChannelMessage.h"

namespace vondle {

ChannelElection ChannelElection::run(const ChannelLocation& location, const FinderRequest& request,
                                     int timeoutMs) {
    ChannelElection election;
    const std::optional<QByteArray> frame = ChannelMessage::encodeRequest(request);
    if (!frame) {
        election.outcome = Outcome::TooLarge;
        return election;
    }
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        std::optional<ChannelClaim> claim = ChannelClaim::take(location, &election.error);
        if (claim) {
            election.outcome = Outcome::Serve;
            election.claim.emplace(std::move(*claim));
            return election;
        }
        if (!election.error.isEmpty()) {
            election.outcome = Outcome::Failed;
            return election;
        }
        // The holder may be starting (no socket yet, or the stale one), or quitting (it closed
        // us unanswered). Its handler runs only on a whole request and answers in the same
        // step, so an unanswered request was never acted on and may be sent again; and once a
        // quitting holder is gone, the next round takes the lock here.
        const ChannelClient::Attempt tried = ChannelClient::attempt(location, *frame, deadline);
        if (tried.outcome == ChannelClient::Outcome::Answered) {
            election.outcome = Outcome::Answered;
            election.answer = tried.answer;
            return election;
        }
        if (tried.outcome == ChannelClient::Outcome::TimedOut || deadline.hasExpired()) {
            election.outcome = Outcome::NoAnswer;
            return election;
        }
        ChannelClient::pauseBeforeRetry(deadline);
    }
}

} // namespace vondle
