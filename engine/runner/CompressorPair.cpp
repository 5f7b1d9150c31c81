#include "engine/runner/CompressorPair.h"

#include "engine/EngineLimits.h"
#include "engine/EngineMessages.h"
#include "engine/runner/ChildProcess.h"
#include "engine/runner/CompressorFailure.h"
#include "engine/runner/CompressorLaunch.h"
#include "engine/runner/LaunchSupport.h"
#include "engine/runner/ProgressReporter.h"

#include <QScopeGuard>

#include <cerrno>
#include <csignal>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace vondle {

namespace {

constexpr std::size_t readChunk = 64 * 1024;

// One child of the pair as the parent sees it.
struct Side {
    std::shared_ptr<ChildProcess> child;
    UniqueFd output;
    QByteArray text;
    bool drained = false;
    bool ended = false;
    std::optional<int> status;

    bool done() const { return ended && drained; }
};

// Reads what is there; false when the output went over the cap (what comes later is dropped).
bool drain(Side& side, std::vector<char>& chunk, ProgressReporter* reporter) {
    const ssize_t got = ::read(side.output.get(), chunk.data(), chunk.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (got <= 0) {
        side.drained = true;
        return true;
    }
    if (side.text.size() + got > EngineLimits::compressorOutputLimit)
        return false;
    side.text.append(chunk.data(), got);
    if (reporter)
        reporter->consume(QByteArrayView(chunk.data(), got));
    return true;
}

// The poll set of what is still open: each side's output, then each side's end.
struct Watch {
    std::vector<pollfd> fds;
    std::vector<Side*> outputs;
    std::vector<Side*> ends;
};

Watch watchFor(Side& writing, Side& reading) {
    Watch watch;
    for (Side* side : {&writing, &reading}) {
        if (!side->drained) {
            watch.fds.push_back({side->output.get(), POLLIN, 0});
            watch.outputs.push_back(side);
        }
    }
    for (Side* side : {&writing, &reading}) {
        if (!side->ended) {
            watch.fds.push_back({side->child->exitFd(), POLLIN, 0});
            watch.ends.push_back(side);
        }
    }
    return watch;
}

} // namespace

void CompressorPair::Writer::limitFileSize(qint64 bytes) {
    if (!m_child.lowerFileSizeLimit(static_cast<std::uint64_t>(std::max<qint64>(0, bytes))))
        LaunchSupport::refuseToStart();
}

void CompressorPair::Writer::setTotalBytes(qint64 bytes) {
    m_reporter.setTotalBytes(bytes);
}

CompressorPair::CompressorPair(QString executable, std::shared_ptr<EngineState> state)
    : m_executable(std::move(executable))
    , m_state(std::move(state)) {}

QByteArray CompressorPair::runSync(const CompressorCommand& reader, const CompressorCommand& writer,
                                   const OperationToken& operation, const Accept& accept) const {
    {
        std::lock_guard guard(m_state->lock);
        if (m_state->isStale(operation.number))
            throw EngineError::cancelled();
    }
    CompressorLaunch writerLaunch(writer.program.value_or(m_executable), writer);
    CompressorLaunch readerLaunch(reader.program.value_or(m_executable), reader);
    LaunchSupport::Pipe writerOutput = LaunchSupport::makePipe();
    LaunchSupport::Pipe readerOutput = LaunchSupport::makePipe();
    writerLaunch.child().output = writerOutput.writeEnd.get();
    readerLaunch.child().output = readerOutput.writeEnd.get();

    // Declared before the release below, so that the engine lets go of the group first; the
    // reader goes before the writer, whose end takes the whole group with it.
    Side writing;
    Side reading;
    writing.output = std::move(writerOutput.readEnd);
    reading.output = std::move(readerOutput.readEnd);
    {
        // As for a single run: a concurrent cancel either prevents the launch or finds the group.
        std::lock_guard guard(m_state->lock);
        if (m_state->isStale(operation.number))
            throw EngineError::cancelled();
        writing.child = ChildProcess::launch(writerLaunch.child());
        if (!writing.child)
            LaunchSupport::refuseToStart();
        readerLaunch.child().processGroup = writing.child->pid();
        reading.child = ChildProcess::launch(readerLaunch.child());
        if (!reading.child)
            LaunchSupport::refuseToStart();
        m_state->active = writing.child;
    }
    const auto release = qScopeGuard([this] {
        std::lock_guard guard(m_state->lock);
        m_state->active.reset();
    });
    writerOutput.writeEnd.reset();
    readerOutput.writeEnd.reset();
    writerLaunch.releaseInput();
    readerLaunch.releaseInput();

    ProgressReporter reporter(writer.phase, writer.totalBytes, writer.progress);
    Writer handle(*writing.child, reporter);
    const auto cutOff = [&writing] {
        writing.child->signal(SIGKILL);
    };
    std::optional<EngineError> readerFailure;
    bool overflow = false;
    bool judged = false;
    // What the writer did before the reader's output was accepted may not be kept: its progress
    // shows from then on.
    bool accepted = false;
    std::vector<char> chunk(readChunk);
    while (!writing.done() || !reading.done()) {
        Watch watch = watchFor(writing, reading);
        if (::poll(watch.fds.data(), watch.fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            cutOff();
            break;
        }
        const std::size_t outputs = watch.outputs.size();
        for (std::size_t i = 0; i < watch.ends.size(); ++i) {
            if (!watch.fds[outputs + i].revents)
                continue;
            Side& side = *watch.ends[i];
            side.ended = true;
            // The leader is only looked at: reaping it would end the reader with it.
            side.status = &side == &writing ? side.child->peek() : side.child->wait();
        }
        for (std::size_t i = 0; i < outputs; ++i) {
            Side& side = *watch.outputs[i];
            ProgressReporter* shown = &side == &writing && accepted ? &reporter : nullptr;
            if (watch.fds[i].revents && !drain(side, chunk, shown))
                overflow = true;
        }
        if (overflow) {
            // Both end; what they would still print is read and dropped.
            cutOff();
            for (Side* side : {&writing, &reading})
                side->text.clear();
        }
        if (judged || !reading.done() || overflow)
            continue;
        judged = true;
        if (reading.status != 0) {
            readerFailure =
                CompressorFailure::errorOf(reader, reading.status.value_or(-1), reading.text);
            cutOff();
            continue;
        }
        auto onThrow = qScopeGuard(cutOff);
        accept(reading.text, handle);
        onThrow.dismiss();
        accepted = true;
    }
    reading.child->wait();
    writing.status = writing.child->wait();

    if (m_state->isCancelled())
        throw EngineError::cancelled();
    if (overflow)
        throw EngineError::failed(EngineMessages::compressorOutputTooLarge());
    if (readerFailure)
        throw ReaderFailed{*std::move(readerFailure)};
    if (writing.status != 0)
        throw CompressorFailure::errorOf(writer, writing.status.value_or(-1), writing.text);
    return writing.text;
}

} // namespace vondle
