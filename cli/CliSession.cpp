/*
 * Shared state and terminal input and output of the CLI commands. It holds the engine built on the
 * compressor path, a stop source that the watcher's callback triggers, and a progress printer that
 * progressCallback feeds. The failure helpers finish the printer before writing to stderr and
 * return the Interrupted, Failure or Usage exit code. The password helpers read VONDLE_PASSWORD or
 * ask on the controlling terminal with echo turned off.
 */
#include "CliSession.h"

#include "engine/FailureText.h"
#include "engine/files/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace vondle {

namespace {

// Each text gets a trailing line break and is flushed at once, so lines reach a pipe in the order
// they were printed.
void writeTo(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

// The watcher's callback requests a stop on m_stop, which running work sees through its stop
// token.
CliSession::CliSession(const QString& compressor)
    : m_engine(compressor)
    , m_watcher([this] { m_stop.request_stop(); }) {}

ProgressCallback CliSession::progressCallback() {
    return [this](const ArchiveProgress& progress) {
        m_printer.report(progress);
    };
}

int CliSession::fail(std::exception_ptr failure) {
    // Finishing the printer first keeps the error off a half-written progress line.
    m_printer.finish();
    // A stop request wins, so a cancelled run reports cancellation and not the exception it
    // caused.
    if (interrupted()) {
        printError(QStringLiteral("操作已取消"));
        return Interrupted;
    }
    printError(describe(failure));
    return Failure;
}

QString CliSession::describe(std::exception_ptr failure) {
    return describeFailure(failure);
}

int CliSession::usage(const QString& problem, const QString& synopsis) {
    if (!problem.isEmpty())
        printError(problem);
    printError(synopsis);
    return Usage;
}

// Help prints the synopsis to stdout and succeeds; every other outcome goes to stderr as a usage
// error.
int CliSession::helpOrUsage(const CommandLine::Outcome& outcome, const QString& synopsis) {
    if (outcome.result == CommandLine::Outcome::Result::Help) {
        printLine(synopsis);
        return Success;
    }
    return usage(outcome.problem, synopsis);
}

std::optional<QString> CliSession::passwordFromEnvironment() {
    const char* value = std::getenv("VONDLE_PASSWORD");
    // An unset variable and an empty one are both treated as no password.
    if (!value || !*value)
        return std::nullopt;
    return QString::fromLocal8Bit(value);
}

// The environment wins when both are set. With neither set, the result is an empty string, not
// absent, so callers can tell "none asked for" from "the source gave nothing".
std::optional<QString> CliSession::password(bool fromEnvironment, bool prompt) {
    if (fromEnvironment)
        return passwordFromEnvironment();
    if (prompt)
        return promptPassword(QStringLiteral("密码："));
    return QString();
}

std::optional<QString> CliSession::promptPassword(const QString& prompt) {
    // The terminal is opened directly, so the prompt works even when stdin and stdout are
    // redirected; with no controlling terminal the result is absent.
    UniqueFd tty(::open("/dev/tty", O_RDWR | O_CLOEXEC));
    if (!tty)
        return std::nullopt;
    const QByteArray question = prompt.toUtf8();
    [[maybe_unused]] ssize_t ignored =
        ::write(tty.get(), question.constData(), static_cast<std::size_t>(question.size()));
    termios saved{};
    // tcgetattr fails on a descriptor that is no terminal; echo is then left as it is.
    const bool hasTerminal = ::tcgetattr(tty.get(), &saved) == 0;
    if (hasTerminal) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(tty.get(), TCSAFLUSH, &silent);
    }
    QByteArray typed;
    char ch;
    // Reads byte by byte until a line break, end of input or an error; the line break is not kept.
    while (::read(tty.get(), &ch, 1) == 1 && ch != '\n')
        typed.append(ch);
    if (hasTerminal)
        ::tcsetattr(tty.get(), TCSAFLUSH, &saved);
    // With echo off the user's Enter was not shown, so the cursor is moved to a new line here.
    ignored = ::write(tty.get(), "\n", 1);
    // An empty entry counts as no password.
    if (typed.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(typed);
}

void CliSession::prepareStandardStreams() {
    // Written to a pipe without a reader, a line fails with EPIPE instead of killing the
    // program between publishing a result and removing its staging folder.
    ::signal(SIGPIPE, SIG_IGN);
    // A closed standard descriptor would be reused by the next file opened, and printLine would
    // then write into that file. Each closed one is filled with /dev/null instead, and descriptors
    // that are open or fail with another error are left alone.
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number is the one closed; it stays open for the program's life.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd)
            ::close(opened);
    }
}

void CliSession::printLine(const QString& text) {
    writeTo(stdout, text);
}

void CliSession::printError(const QString& text) {
    writeTo(stderr, text);
}

} // namespace vondle
