#include "engine/runner/CompressorPipeline.h"

#include "engine/EngineError.h"
#include "engine/runner/ChildProcess.h"
#include "engine/runner/CompressorFailure.h"
#include "engine/runner/CompressorLaunch.h"
#include "engine/runner/CompressorRunner.h"

#include <QDir>
#include <QScopeGuard>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace vondle {

namespace {

constexpr std::size_t readChunk = 64 * 1024;
// A larger pipe lets the decompressor run ahead of a reader busy writing a file, and halves the
// switches between the two; the kernel grants an unprivileged process up to 1 MiB.
constexpr int streamPipeBytes = 1 << 20;
constexpr int brokenPipeStatus = 128 + SIGPIPE;

[[noreturn]] void refuseToStart() {
    throw EngineError::failed(QStringLiteral("无法启动内置压缩器"));
}

struct Pipe {
    UniqueFd readEnd;
    UniqueFd writeEnd;
};

Pipe makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        refuseToStart();
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// One child of the pipeline as the parent sees it: its messages as they arrive, capped like a
// single run's, and how it ended.
struct Member {
    std::shared_ptr<ChildProcess> child;
    UniqueFd messages;
    QByteArray text;
    bool drained = false;
    bool ended = false;
    // Ended by the parent because the other child had ended first.
    bool cutOff = false;
    int status = 0;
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
    if (member.text.size() + got > CompressorRunner::outputLimit)
        return false;
    member.text.append(chunk.data(), got);
    if (reporter)
        reporter->consume(QByteArrayView(chunk.data(), got));
    return true;
}

EngineError failureOf(const CompressorCommand& command, const Member& member) {
    FailureContext context = command.failureContext;
    context.workingFolder = command.currentDirectory.value_or(QDir::currentPath());
    return CompressorFailure::classify(context, member.status, member.text,
                                       CompressorLaunch::secretsOf(command))
        .error();
}

// Waits for both children and drains both outputs; false when an output passed the cap. The first
// to end ends the other when that cannot end well any more: a sink that failed makes the source's
// work useless, a source that failed leaves its sink a stream that is not whole.
bool collect(Member& source, Member& sink, ProgressReporter& reporter) {
    std::vector<char> chunk(readChunk);
    while (!(source.drained && sink.drained && source.ended && sink.ended)) {
        pollfd fds[4] = {{source.drained ? -1 : source.messages.get(), POLLIN, 0},
                         {sink.drained ? -1 : sink.messages.get(), POLLIN, 0},
                         {source.ended ? -1 : source.child->exitFd(), POLLIN, 0},
                         {sink.ended ? -1 : sink.child->exitFd(), POLLIN, 0}};
        if (::poll(fds, 4, -1) < 0) {
            if (errno == EINTR)
                continue;
            // Nothing more can be watched: both end, and their statuses tell the failure.
            sink.child->signal(SIGKILL);
            source.cutOff = sink.cutOff = true;
            break;
        }
        if (fds[2].revents) {
            source.status = source.child->wait();
            source.ended = true;
            const bool brokeDown = source.status != 0 && source.status != brokenPipeStatus;
            if (brokeDown && !sink.ended) {
                sink.cutOff = true;
                sink.child->signal(SIGKILL);
            }
        }
        if (fds[3].revents) {
            // Reaped only after the source: reaping the group's leader ends the whole group.
            // A sink that failed leaves nothing to wait for; one that succeeded has read what it
            // needed, and its source is left to end on its own, so that a failure of the source
            // that came at the same moment still counts.
            sink.ended = true;
            if (!source.ended && sink.child->peek() != 0) {
                source.cutOff = true;
                source.child->signal(SIGKILL);
            }
        }
        if ((fds[0].revents && !drain(source, chunk, &reporter)) ||
            (fds[1].revents && !drain(sink, chunk, nullptr)))
            return false;
    }
    if (!source.ended)
        source.status = source.child->wait();
    sink.status = sink.child->wait();
    return true;
}

} // namespace

CompressorPipeline::CompressorPipeline(QString executable, std::shared_ptr<EngineState> state)
    : m_executable(std::move(executable))
    , m_state(std::move(state)) {}

QByteArray CompressorPipeline::runSync(const CompressorCommand& source,
                                       const CompressorCommand& sink,
                                       const OperationToken& operation) const {
    const auto isStale = [&] {
        return m_state->cancelled || m_state->operationID != operation.number;
    };
    {
        std::lock_guard guard(m_state->lock);
        if (isStale())
            throw EngineError::cancelled();
    }
    Q_ASSERT(sink.password.isEmpty());

    CompressorLaunch sourceLaunch(m_executable, source);
    CompressorLaunch sinkLaunch(m_executable, sink);
    Pipe stream = makePipe();
    ::fcntl(stream.writeEnd.get(), F_SETPIPE_SZ, streamPipeBytes);
    Pipe sourceMessages = makePipe();
    Pipe sinkMessages = makePipe();
    sourceLaunch.child().output = stream.writeEnd.get();
    sourceLaunch.child().errorOutput = sourceMessages.writeEnd.get();
    sinkLaunch.child().standardInput = stream.readEnd.get();
    sinkLaunch.child().output = sinkMessages.writeEnd.get();

    Member first;
    first.messages = std::move(sourceMessages.readEnd);
    Member second;
    second.messages = std::move(sinkMessages.readEnd);
    {
        // As for a single run: a concurrent cancel either prevents the launch or finds the
        // group. The sink leads the group, so the engine's signals to its running child reach
        // both.
        std::lock_guard guard(m_state->lock);
        if (isStale())
            throw EngineError::cancelled();
        second.child = ChildProcess::launch(sinkLaunch.child());
        if (!second.child)
            refuseToStart();
        sourceLaunch.child().processGroup = second.child->pid();
        first.child = ChildProcess::launch(sourceLaunch.child());
        if (!first.child)
            refuseToStart();
        m_state->active = second.child;
    }
    const auto release = qScopeGuard([this] {
        std::lock_guard guard(m_state->lock);
        m_state->active.reset();
    });
    stream = {};
    sourceMessages.writeEnd.reset();
    sinkMessages.writeEnd.reset();
    sourceLaunch.releaseInput();
    sinkLaunch.releaseInput();

    ProgressReporter reporter(source.phase, source.totalBytes, source.progress);
    const bool whole = collect(first, second, reporter);
    bool cancelled;
    {
        std::lock_guard guard(m_state->lock);
        cancelled = m_state->cancelled;
    }
    if (cancelled)
        throw EngineError::cancelled();
    if (!whole)
        throw EngineError::failed(QStringLiteral("压缩器输出过大"));
    if (first.status != 0 && first.status != brokenPipeStatus && !first.cutOff)
        throw failureOf(source, first);
    if (second.status != 0)
        throw failureOf(sink, second);
    return second.text;
}

} // namespace vondle
