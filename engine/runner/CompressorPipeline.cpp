#include "engine/runner/CompressorPipeline.h"

#include "engine/EngineError.h"
#include "engine/EngineLimits.h"
#include "engine/EngineMessages.h"
#include "engine/runner/ChildProcess.h"
#include "engine/runner/CompressorFailure.h"
#include "engine/runner/CompressorLaunch.h"
#include "engine/runner/LaunchSupport.h"
#include "engine/runner/StreamTee.h"

#include <QScopeGuard>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#include <vector>

namespace vondle {

namespace {

constexpr std::size_t readChunk = 64 * 1024;
// A larger pipe lets the decompressor run ahead of a reader busy writing a file, and cuts the
// switches between them; the kernel grants an unprivileged process up to 1 MiB.
constexpr int streamPipeBytes = 1 << 20;
constexpr int brokenPipeStatus = 128 + SIGPIPE;

using LaunchSupport::makePipe;
using LaunchSupport::Pipe;
using LaunchSupport::refuseToStart;

Pipe makeStreamPipe() {
    Pipe pipe = makePipe();
    ::fcntl(pipe.writeEnd.get(), F_SETPIPE_SZ, streamPipeBytes);
    return pipe;
}

// While the tee writes into the sinks' pipes, a sink that went away must show as EPIPE, not end
// the program with SIGPIPE: the signal is blocked in this thread and one it raised is taken back.
class BrokenPipeShield {
public:
    BrokenPipeShield() {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_set, &m_previous);
    }
    ~BrokenPipeShield() {
        if (!m_wasPending) {
            const timespec now{};
            while (sigtimedwait(&m_set, nullptr, &now) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    BrokenPipeShield(const BrokenPipeShield&) = delete;
    BrokenPipeShield& operator=(const BrokenPipeShield&) = delete;

private:
    sigset_t m_set;
    sigset_t m_previous;
    bool m_wasPending;
};

// One child of the pipeline as the parent sees it: its messages as they arrive, capped like a
// single run's, and how it ended.
struct Member {
    std::shared_ptr<ChildProcess> child;
    UniqueFd messages;
    QByteArray text;
    bool drained = false;
    bool ended = false;
    bool checked = false;
    // Ended by the parent because another child had failed.
    bool cutOff = false;
    std::optional<int> status;
};

// Reads what is there; false when the output is over the cap.
bool drain(Member& member, std::vector<char>& chunk, ProgressReporter* reporter) {
    const ssize_t got = ::read(member.messages.get(), chunk.data(), chunk.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (got <= 0) {
        member.drained = true;
        return true;
    }
    if (member.text.size() + got > EngineLimits::compressorOutputLimit)
        return false;
    member.text.append(chunk.data(), got);
    if (reporter)
        reporter->consume(QByteArrayView(chunk.data(), got));
    return true;
}

bool brokeDown(int status) {
    return status != 0 && status != brokenPipeStatus;
}

// Only SIGKILL is sent to cut a child off; a child that ended otherwise had ended on its own
// before the signal came.
bool killedByUs(const Member& member) {
    return member.cutOff && member.status == 128 + SIGKILL;
}

bool failedOnItsOwn(const Member& member) {
    return brokeDown(member.status.value_or(0)) && !killedByUs(member);
}

// The sink to blame: the first that failed on its own, else the first that failed at all.
std::optional<std::size_t> failedSink(const std::vector<Member>& members) {
    std::optional<std::size_t> any;
    for (std::size_t index = 1; index < members.size(); ++index) {
        const Member& sink = members[index];
        if (sink.status == 0)
            continue;
        if (!killedByUs(sink))
            return index;
        if (!any)
            any = index;
    }
    return any;
}

EngineError failureOf(const CompressorCommand& command, const Member& member) {
    return CompressorFailure::errorOf(command, member.status.value_or(-1), member.text);
}

// The children of one run: members[0] is the source, the others the sinks, members[1] leading
// the group.
class Children {
public:
    explicit Children(std::vector<Member>& members)
        : m_members(members) {}

    // Ends every child still running; what ends this way is not to blame.
    void cutOffAll() {
        for (Member& member : m_members) {
            if (!member.ended)
                member.cutOff = true;
        }
        m_members[1].child->signal(SIGKILL);
    }

    // A child's end: the source's status comes by reaping it, a sink's by looking (reaping the
    // leader would end the whole group). A sink that failed makes the others' work useless, a
    // source that failed leaves its sinks a stream that is not whole; a sink that succeeded has
    // read what it needed, and its source is left to end on its own, so that the source's own
    // failure still counts.
    void ended(std::size_t index) {
        Member& member = m_members[index];
        member.ended = true;
        member.status = index == 0 ? member.child->wait() : member.child->peek();
        if (brokeDown(*member.status))
            cutOffAll();
    }

    bool allDone() const {
        for (const Member& member : m_members) {
            if (!member.ended || !member.drained)
                return false;
        }
        return true;
    }

    void reap() {
        for (std::size_t index = m_members.size(); index-- > 0;) {
            if (index != 1)
                m_members[index].status = m_members[index].child->wait();
        }
        m_members[1].status = m_members[1].child->wait();
    }

private:
    std::vector<Member>& m_members;
};

struct Watch {
    std::vector<pollfd> fds;
    std::vector<std::size_t> messagesOf; // fds[i] for i < messagesOf.size() drains that member
    std::vector<std::size_t> exitOf;     // the next exitOf.size() fds are those members' ends
};

Watch watchFor(const std::vector<Member>& members, const StreamTee* tee) {
    Watch watch;
    for (std::size_t index = 0; index < members.size(); ++index) {
        if (!members[index].drained) {
            watch.fds.push_back({members[index].messages.get(), POLLIN, 0});
            watch.messagesOf.push_back(index);
        }
    }
    for (std::size_t index = 0; index < members.size(); ++index) {
        if (!members[index].ended) {
            watch.fds.push_back({members[index].child->exitFd(), POLLIN, 0});
            watch.exitOf.push_back(index);
        }
    }
    if (tee)
        tee->addPollFds(watch.fds);
    return watch;
}

// Waits for every child and drains every output, telling the judge of each sink that succeeded;
// false when an output passed the cap.
bool collect(std::vector<Member>& members, StreamTee* tee, ProgressReporter& reporter,
             const CompressorPipeline::SinkJudge& judge) {
    Children children(members);
    std::vector<char> chunk(readChunk);
    while (!children.allDone()) {
        if (tee)
            tee->pump();
        Watch watch = watchFor(members, tee);
        if (::poll(watch.fds.data(), watch.fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            // Nothing more can be watched: all end, and their statuses tell the failure.
            children.cutOffAll();
            break;
        }
        const std::size_t exits = watch.messagesOf.size();
        for (std::size_t i = 0; i < watch.exitOf.size(); ++i) {
            if (watch.fds[exits + i].revents)
                children.ended(watch.exitOf[i]);
        }
        for (std::size_t i = 0; i < exits; ++i) {
            const std::size_t index = watch.messagesOf[i];
            if (watch.fds[i].revents &&
                !drain(members[index], chunk, index == 0 ? &reporter : nullptr))
                return false;
        }
        for (std::size_t index = 1; index < members.size(); ++index) {
            Member& sink = members[index];
            if (!sink.ended || !sink.drained || sink.checked || sink.status != 0)
                continue;
            sink.checked = true;
            if (!judge.accept)
                continue;
            auto onThrow = qScopeGuard([&] { children.cutOffAll(); });
            judge.accept(static_cast<qsizetype>(index - 1), sink.text);
            onThrow.dismiss();
        }
    }
    children.reap();
    return true;
}

std::vector<const CompressorCommand*> commandsOf(const CompressorCommand& source,
                                                 const QList<CompressorCommand>& sinks) {
    std::vector<const CompressorCommand*> result{&source};
    for (const CompressorCommand& sink : sinks)
        result.push_back(&sink);
    return result;
}

void throwIfStale(EngineState& state, const OperationToken& operation) {
    if (state.isStale(operation.number))
        throw EngineError::cancelled();
}

// The children of one run before they start, and the pipes between them.
struct Plumbing {
    std::vector<std::unique_ptr<CompressorLaunch>> launches;
    std::vector<Member> members;
    std::vector<UniqueFd> childEnds; // the parent's copies of what the children hold
    std::optional<StreamTee> tee;

    ChildLaunch& child(std::size_t index) { return launches[index]->child(); }
};

// Each child's messages come through a pipe of their own: the source's standard error (its
// standard output is the stream), a sink's standard output, or its standard error when its
// command gives its standard output a descriptor of the caller's (the file it makes).
void connectMessages(Plumbing& plumbing, const std::vector<const CompressorCommand*>& commands) {
    for (std::size_t index = 0; index < plumbing.members.size(); ++index) {
        Pipe messages = makePipe();
        plumbing.members[index].messages = std::move(messages.readEnd);
        ChildLaunch& child = plumbing.child(index);
        const int ownOutput = commands[index]->standardOutput;
        if (index == 0 || ownOutput >= 0)
            child.errorOutput = messages.writeEnd.get();
        else
            child.output = messages.writeEnd.get();
        if (index != 0 && ownOutput >= 0)
            child.output = ownOutput;
        plumbing.childEnds.push_back(std::move(messages.writeEnd));
    }
}

// The stream goes straight to a single sink, or through the tee to each sink's own pipe.
void connectStream(Plumbing& plumbing, qsizetype sinkCount,
                   const std::function<bool(QByteArrayView)>& head) {
    Pipe stream = makeStreamPipe();
    plumbing.child(0).output = stream.writeEnd.get();
    plumbing.childEnds.push_back(std::move(stream.writeEnd));
    if (sinkCount == 1 && !head) {
        plumbing.child(1).standardInput = stream.readEnd.get();
        plumbing.childEnds.push_back(std::move(stream.readEnd));
        return;
    }
    UniqueFd feeds[2];
    for (qsizetype sink = 0; sink < sinkCount; ++sink) {
        Pipe feed = makeStreamPipe();
        plumbing.child(static_cast<std::size_t>(sink) + 1).standardInput = feed.readEnd.get();
        plumbing.childEnds.push_back(std::move(feed.readEnd));
        feeds[sink] = std::move(feed.writeEnd);
    }
    plumbing.tee.emplace(std::move(stream.readEnd), std::move(feeds[0]), std::move(feeds[1]), head);
}

// As for a single run: a concurrent cancel either prevents the launch or finds the group. The
// first sink leads it, so the engine's signals to its running child reach every child.
void launchAll(Plumbing& plumbing, EngineState& state, const OperationToken& operation) {
    std::vector<Member>& members = plumbing.members;
    std::lock_guard guard(state.lock);
    throwIfStale(state, operation);
    for (std::size_t step = 0; step < members.size(); ++step) {
        // Sinks first, the source last: the source must not write before its readers exist.
        const std::size_t index = (step + 1) % members.size();
        if (index != 1)
            plumbing.child(index).processGroup = members[1].child->pid();
        members[index].child = ChildProcess::launch(plumbing.child(index));
        if (!members[index].child)
            refuseToStart();
    }
    state.active = members[1].child;
}

// What the ended run comes to: the sinks' outputs, or the failure that counts.
QList<QByteArray> verdict(const CompressorCommand& source, const QList<CompressorCommand>& sinks,
                          const std::vector<Member>& members, const StreamTee* tee,
                          const CompressorPipeline::SinkJudge& judge) {
    if (failedOnItsOwn(members[0]))
        throw failureOf(source, members[0]);
    if (const std::optional<std::size_t> sink = failedSink(members)) {
        const qsizetype index = static_cast<qsizetype>(*sink) - 1;
        if (judge.blame)
            judge.blame(index, members[*sink].status.value_or(-1), members[*sink].text);
        throw failureOf(sinks[index], members[*sink]);
    }
    if (tee && tee->refused()) {
        if (judge.blame)
            judge.blame(CompressorPipeline::streamRefused, 0, {});
        throw EngineError::commandFailed(QString());
    }
    QList<QByteArray> outputs;
    for (std::size_t index = 1; index < members.size(); ++index)
        outputs << members[index].text;
    return outputs;
}

} // namespace

CompressorPipeline::CompressorPipeline(QString executable, std::shared_ptr<EngineState> state)
    : m_executable(std::move(executable))
    , m_state(std::move(state)) {}

QList<QByteArray> CompressorPipeline::runSync(const CompressorCommand& source,
                                              const QList<CompressorCommand>& sinks,
                                              const OperationToken& operation,
                                              const SinkJudge& judge) const {
    Q_ASSERT(sinks.size() == 1 || sinks.size() == 2);
    {
        std::lock_guard guard(m_state->lock);
        throwIfStale(*m_state, operation);
    }

    Q_ASSERT(source.standardOutput < 0);
    Plumbing plumbing;
    const std::vector<const CompressorCommand*> commands = commandsOf(source, sinks);
    for (const CompressorCommand* command : commands)
        plumbing.launches.push_back(
            std::make_unique<CompressorLaunch>(command->program.value_or(m_executable), *command));
    plumbing.members.resize(plumbing.launches.size());
    connectMessages(plumbing, commands);
    connectStream(plumbing, sinks.size(), judge.head);

    launchAll(plumbing, *m_state, operation);
    const auto release = qScopeGuard([this] {
        std::lock_guard guard(m_state->lock);
        m_state->active.reset();
    });
    plumbing.childEnds.clear();
    for (const auto& launch : plumbing.launches)
        launch->releaseInput();

    StreamTee* tee = plumbing.tee ? &*plumbing.tee : nullptr;
    std::optional<BrokenPipeShield> shield;
    if (tee)
        shield.emplace();
    ProgressReporter reporter(source.phase, source.totalBytes, source.progress);
    const bool whole = collect(plumbing.members, tee, reporter, judge);
    if (m_state->isCancelled())
        throw EngineError::cancelled();
    if (!whole)
        throw EngineError::failed(EngineMessages::compressorOutputTooLarge());
    return verdict(source, sinks, plumbing.members, tee, judge);
}

} // namespace vondle
