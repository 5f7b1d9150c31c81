/*
 * Verifies each named archive in order through the engine and stops at the first failure. Unlike
 * extract, no progress is shown and a failed archive ends the run; a final line counts the
 * archives that passed.
 */
#include "TestCommand.h"

#include "ArchiveArguments.h"
#include "CliSession.h"

namespace vondle {

namespace {

QString synopsis() {
    return QStringLiteral("用法: vondle-cli test [--password-env | --password-prompt] 压缩包…\n"
                          "依次校验每个压缩包，遇到第一个失败即停止。\n") +
           CliSession::passwordHelp();
}

} // namespace

int TestCommand::run(CliSession& session, const QStringList& arguments) {
    ArchiveArguments request;
    // The 0 enables none of the optional flags such as --to or --json.
    if (const CommandLine::Outcome parsed = ArchiveArguments::parse(arguments, 0, request);
        !parsed.isRequest())
        return CliSession::helpOrUsage(parsed, synopsis());
    const std::optional<QString> password = request.password();
    if (!password)
        return session.usage(QStringLiteral("没有得到密码"), synopsis());

    for (const QString& archive : request.archives) {
        try {
            session.engine().test(archive, *password, session.stopToken());
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            // An interrupted run goes to fail for exit 130; any other failure names the archive
            // and ends with exit 1.
            if (session.interrupted())
                return session.fail(failure);
            CliSession::printError(archive + QStringLiteral("：") + CliSession::describe(failure));
            return CliSession::Failure;
        }
    }
    // Reached only when every archive passed, so the count is all of them.
    CliSession::printLine(QStringLiteral("校验通过 · ") + QString::number(request.archives.size()) +
                          QStringLiteral(" 个压缩包内容完整"));
    return CliSession::Success;
}

} // namespace vondle
