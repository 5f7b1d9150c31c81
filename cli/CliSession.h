#pragma once

#include "CommandLine.h"
#include "InterruptWatcher.h"
#include "ProgressPrinter.h"
#include "engine/ArchiveEngine.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <stop_token>

namespace vondle {

// What every vondle-cli command shares: the engine, the job's cancellation (SIGINT, SIGTERM or
// SIGHUP cancel it), the progress line, and the mapping of failures to messages and exit codes.
class CliSession {
public:
    enum ExitCode { Success = 0, Failure = 1, Usage = 2, Interrupted = 130 };

    explicit CliSession(const QString& compressor);

    ArchiveEngine& engine() { return m_engine; }
    std::stop_token stopToken() const { return m_stop.get_token(); }
    bool interrupted() const { return m_watcher.interrupted(); }
    ProgressCallback progressCallback();
    ProgressPrinter& progress() { return m_printer; }

    // Prints the failure's user-facing message on standard error and returns the exit code:
    // 130 when the run was interrupted, else 1.
    int fail(std::exception_ptr failure);
    // The message shown for a failure: the engine's sentence or the platform's description.
    static QString describe(std::exception_ptr failure);

    static int usage(const QString& problem, const QString& synopsis);
    // For arguments that made no request: the synopsis on standard output when they asked for
    // help (exit 0), else the problem and the synopsis on standard error (exit 2).
    static int helpOrUsage(const CommandLine::Outcome& outcome, const QString& synopsis);

    // A password from VONDLE_PASSWORD (--password-env) or typed at the terminal without echo
    // (--password-prompt); never from the command line. Absent when the source gave nothing.
    static std::optional<QString> passwordFromEnvironment();
    // The password the options ask for: from the environment, from the prompt, or empty when
    // neither was asked for.
    static std::optional<QString> password(bool fromEnvironment, bool prompt);
    static std::optional<QString> promptPassword(const QString& prompt);
    // The help line on the password options, for every command that takes them.
    static QString passwordHelp() {
        return QStringLiteral(
            "密码来自环境变量 VONDLE_PASSWORD（--password-env）或终端输入（--password-prompt）。");
    }

    // Lets the standard streams go away without taking the run with them: a reader that leaves
    // (`| head -n 1`) only ends the printing, as the paths it wanted are all it will see, and a
    // descriptor closed from the start becomes the null device, so that no file opened later
    // takes its number and receives the output. Runs before any other thread starts.
    static void prepareStandardStreams();
    // Both ignore a stream that is gone: the work they report on is done either way.
    static void printLine(const QString& text);
    static void printError(const QString& text);

private:
    ArchiveEngine m_engine;
    std::stop_source m_stop;
    ProgressPrinter m_printer;
    InterruptWatcher m_watcher;
};

} // namespace vondle
