/*
 * Entry point of vondle-cli. It consumes the global options that lead the arguments, builds one
 * CliSession on the chosen compressor, then looks up the first remaining word in a
 * name-to-function table. That command's run gets the session and only the words after its name.
 * Every return value is one of CliSession's exit codes or a command's own result.
 */
#include "CliApplication.h"

#include "CliSession.h"
#include "CompressCommand.h"
#include "ExtractCommand.h"
#include "ListCommand.h"
#include "TestCommand.h"
#include "VondleVersion.h"
#include "engine/ResourceFolder.h"

#include <functional>
#include <map>

namespace vondle {

namespace {

using Command = std::function<int(CliSession&, const QStringList&)>;

// Built once on first use; the lookup needs the exact command name.
const std::map<QString, Command>& commands() {
    static const std::map<QString, Command> table = {
        {QStringLiteral("compress"), &CompressCommand::run},
        {QStringLiteral("list"), &ListCommand::run},
        {QStringLiteral("extract"), &ExtractCommand::run},
        {QStringLiteral("test"), &TestCommand::run},
    };
    return table;
}

QString synopsis() {
    return QStringLiteral(
        "用法: vondle-cli [--compressor PATH] --version\n"
        "      vondle-cli [--compressor PATH] compress [选项] (--output 压缩包 | --to 目录 "
        "[--name 名称]) 输入…\n"
        "      vondle-cli [--compressor PATH] list [--json] 压缩包\n"
        "      vondle-cli [--compressor PATH] extract [--to 目录] [--only 成员…] 压缩包…\n"
        "      vondle-cli [--compressor PATH] test 压缩包…\n"
        "详细用法: vondle-cli 命令 --help");
}

} // namespace

int CliApplication::run(const QStringList& arguments) {
    ResourceFolder::holdPrograms();
    QString compressor = ResourceFolder::bundledCompressor();
    // The first argument is the program's own name.
    QStringList rest = arguments.mid(1);
    bool version = false;
    // Only "--" words before the command name are global; later ones go to the command.
    // --compressor with nothing after it fails its check and lands in the unrecognised-option
    // branch.
    while (!rest.isEmpty() && rest.first().startsWith(QStringLiteral("--"))) {
        const QString option = rest.takeFirst();
        if (option == QStringLiteral("--compressor") && !rest.isEmpty()) {
            compressor = rest.takeFirst();
        } else if (option == QStringLiteral("--version")) {
            version = true;
        } else if (option == QStringLiteral("--help")) {
            // --help returns at once, even when --version came earlier.
            CliSession::printLine(synopsis());
            return CliSession::Success;
        } else {
            CliSession::printError(QStringLiteral("无法识别的选项：") + option);
            CliSession::printError(synopsis());
            return CliSession::Usage;
        }
    }
    CliSession session(compressor);
    // --version ignores any command that follows it.
    if (version)
        return printVersion(session);
    if (rest.isEmpty()) {
        CliSession::printError(synopsis());
        return CliSession::Usage;
    }
    const auto command = commands().find(rest.first());
    if (command == commands().end()) {
        CliSession::printError(QStringLiteral("未知的命令：") + rest.first());
        CliSession::printError(synopsis());
        return CliSession::Usage;
    }
    return command->second(session, rest.mid(1));
}

// Prints this program's version first, so it appears even when asking the compressor for its
// version throws; session.fail then turns the exception into Interrupted or Failure.
int CliApplication::printVersion(CliSession& session) {
    CliSession::printLine(QStringLiteral("vondle-cli ") + QStringLiteral(VONDLE_VERSION));
    try {
        CliSession::printLine(session.engine().compressorVersion(session.stopToken()));
        return CliSession::Success;
    } catch (...) {
        return session.fail(std::current_exception());
    }
}

} // namespace vondle
