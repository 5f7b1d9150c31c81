#include "engine/runner/CompressorRunner.h"

#include "engine/EngineError.h"
#include "engine/EngineMessages.h"
#include "engine/runner/ChildProcess.h"
#include "engine/runner/CompressorFailure.h"
#include "engine/runner/CompressorLaunch.h"
#include "engine/runner/LaunchSupport.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTextBoundaryFinder>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vondle {

namespace {

constexpr qsizetype messageWindow = 8192;
constexpr int messageLines = 3;
constexpr int messageCharacters = 500;
constexpr auto killDelay = std::chrono::milliseconds(500);
constexpr std::size_t readChunk = 64 * 1024;

bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == u'\u0085' ||
           c == u'\u2028' || c == u'\u2029';
}

QStringList nonEmptyLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text.at(i).unicode()))
            continue;
        if (i > start)
            lines << text.mid(start, i - start);
        start = i + 1;
    }
    return lines;
}

QString firstCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() >= 0) {
        if (++seen == count)
            return text.left(finder.position());
    }
    return text;
}

QString escapedForProfile(QString path) {
    path.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    path.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return path;
}

struct CollectedOutput {
    QByteArray bytes;
    bool overflow = false;
};

// Reads the child's output until the last writer closes it, reaping the child as soon as it
// ends. At most CompressorRunner::outputLimit bytes are kept and reported; the first read past
// that calls `onOverflow` once, and the rest is read and dropped so that the child never blocks
// on a full pipe before it is stopped.
CollectedOutput collectOutput(ChildProcess& child, int output, ProgressReporter& reporter,
                              const std::function<void()>& onOverflow) {
    CollectedOutput collected;
    std::vector<char> chunk(readChunk);
    bool exited = false;
    for (;;) {
        pollfd fds[2] = {{output, POLLIN, 0}, {exited ? -1 : child.exitFd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents) {
            child.wait();
            exited = true;
        }
        if (!fds[0].revents)
            continue;
        const ssize_t got = ::read(output, chunk.data(), chunk.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;
        if (collected.overflow)
            continue;
        if (collected.bytes.size() + got > CompressorRunner::outputLimit) {
            collected.overflow = true;
            onOverflow();
            continue;
        }
        collected.bytes.append(chunk.data(), got);
        reporter.consume(QByteArrayView(chunk.data(), got));
    }
    return collected;
}

} // namespace

CompressorRunner::CompressorRunner(QString executable, std::shared_ptr<EngineState> state)
    : m_executable(std::move(executable))
    , m_state(std::move(state)) {}

QByteArray CompressorRunner::runSync(const CompressorCommand& command,
                                     const OperationToken& operation) const {
    {
        std::lock_guard guard(m_state->lock);
        if (m_state->isStale(operation.number))
            throw EngineError::cancelled();
    }
    CompressorLaunch launch(command.program.value_or(m_executable), command);
    // One pipe for the child's standard output and error, unless its output goes elsewhere.
    LaunchSupport::Pipe pipe = LaunchSupport::makePipe();
    if (command.standardOutput >= 0) {
        launch.child().output = command.standardOutput;
        launch.child().errorOutput = pipe.writeEnd.get();
    } else {
        launch.child().output = pipe.writeEnd.get();
    }
    ProgressReporter reporter(command.phase, command.totalBytes, command.progress);

    const std::shared_ptr<ChildProcess> child = publish(launch.child(), operation);
    // Whatever way this call ends, the child stops being the engine's; the last reference to it
    // kills and reaps it if it still runs (a throwing progress callback, for one).
    const auto release = qScopeGuard([this] {
        std::lock_guard guard(m_state->lock);
        m_state->active.reset();
    });
    pipe.writeEnd.reset();
    launch.releaseInput();

    // A child that floods its output is stopped as a cancel stops it: one that ignores SIGTERM
    // and goes on writing would otherwise keep this call reading for ever.
    const CollectedOutput output =
        collectOutput(*child, pipe.readEnd.get(), reporter, [this, &child] {
            std::lock_guard guard(m_state->lock);
            terminate(child);
        });
    const int status = child->wait();
    return outcome(command, status, output.bytes, output.overflow);
}

std::shared_ptr<ChildProcess> CompressorRunner::publish(const ChildLaunch& launch,
                                                        const OperationToken& operation) const {
    // Checking the flags, launching and publishing the child happen under one hold of the lock,
    // so a concurrent cancel either prevents the launch or finds the child.
    std::lock_guard guard(m_state->lock);
    if (m_state->isStale(operation.number))
        throw EngineError::cancelled();
    std::shared_ptr<ChildProcess> child = ChildProcess::launch(launch);
    if (!child)
        LaunchSupport::refuseToStart();
    m_state->active = child;
    return child;
}

QByteArray CompressorRunner::outcome(const CompressorCommand& command, int status,
                                     const QByteArray& output, bool overflow) const {
    if (m_state->isCancelled())
        throw EngineError::cancelled();
    if (overflow)
        throw EngineError::failed(EngineMessages::compressorOutputTooLarge());
    if (status == 0)
        return output;
    throw CompressorFailure::errorOf(command, status, output);
}

void CompressorRunner::cancel() const {
    std::lock_guard guard(m_state->lock);
    m_state->cancelled = true;
    if (m_state->active)
        terminate(m_state->active);
}

void CompressorRunner::terminate(const std::shared_ptr<ChildProcess>& child) const {
    child->signal(SIGTERM);
    std::thread([weakState = std::weak_ptr(m_state), weakChild = std::weak_ptr(child)] {
        std::this_thread::sleep_for(killDelay);
        const auto state = weakState.lock();
        const auto stubborn = weakChild.lock();
        if (!state || !stubborn)
            return;
        std::lock_guard guard(state->lock);
        if (state->active == stubborn && stubborn->isRunning())
            stubborn->signal(SIGKILL);
    }).detach();
}

QString CompressorRunner::safeMessage(QByteArrayView output, const QStringList& secrets) {
    const QString text = QString::fromUtf8(output.first(std::min(output.size(), messageWindow)));
    QStringList lines = nonEmptyLines(text);
    if (lines.size() > messageLines)
        lines = lines.mid(lines.size() - messageLines);
    QString message = lines.join(QLatin1Char(' '));
    for (const QString& secret : secrets) {
        if (!secret.isEmpty())
            message.replace(secret, QStringLiteral("***"));
    }
    return firstCharacters(message, messageCharacters);
}

QString CompressorRunner::sandboxProfile(const std::optional<QString>& writableRoot) {
    QString profile = QStringLiteral(
        "(version 1) (deny default) (deny network*) (allow process*) (allow mach-lookup "
        "(global-name \"*\")) (allow sysctl-read) (allow file-read*)");
    if (!writableRoot)
        return profile;
    const QString& root = *writableRoot;
    const QString canonical = QFileInfo(root).canonicalFilePath();
    const QString resolved = canonical.isEmpty() ? root : canonical;
    QString privateSpelling = root;
    if (privateSpelling.startsWith(QStringLiteral("/var/")))
        privateSpelling.replace(0, 5, QStringLiteral("/private/var/"));
    profile +=
        QStringLiteral(" (allow file-write* (subpath \"%1\") (subpath \"%2\") (subpath \"%3\"))")
            .arg(escapedForProfile(root), escapedForProfile(resolved),
                 escapedForProfile(privateSpelling));
    return profile;
}

} // namespace vondle
