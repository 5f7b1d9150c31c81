/*
 * Extracts each named archive in turn into its own new folder, beside the archive or in the --to
 * folder. The password and name encoding are settled once for the batch; a failed archive is
 * reported and counted, an interrupt or cancellation ends the run, and the exit code is 1 if any
 * archive failed.
 */
#include "ExtractCommand.h"

#include "ArchiveArguments.h"
#include "CliSession.h"
#include "engine/EngineError.h"
#include "engine/FailureText.h"
#include "engine/NameCollision.h"
#include "engine/files/OutputNaming.h"
#include "engine/files/PathTools.h"
#include "records/ProgressTexts.h"

namespace vondle {

namespace {

QString synopsis() {
    return QStringLiteral(
               "用法: vondle-cli extract [--to 目录] [--name-encoding 编码]\n"
               "                         [--password-env | --password-prompt] 压缩包…\n"
               "      vondle-cli extract [选项…] --only 成员 [--only 成员…] 压缩包\n"
               "每个压缩包解压到一个新目录“名称 已解压”（已存在时编号），默认位于压缩包旁。\n"
               "--only 成员：只解压这个成员（按 list 显示的路径；文件夹连同其中的全部内容），\n"
               "             可重复；此时只能指定一个压缩包。\n") +
           ArchiveArguments::nameEncodingHelp() + CliSession::passwordHelp();
}

} // namespace

int ExtractCommand::run(CliSession& session, const QStringList& arguments) {
    ArchiveArguments request;
    if (const CommandLine::Outcome parsed = ArchiveArguments::parse(
            arguments,
            ArchiveArguments::ToOption | ArchiveArguments::NameEncodingOption |
                ArchiveArguments::OnlyOption,
            request);
        !parsed.isRequest())
        return CliSession::helpOrUsage(parsed, synopsis());
    const std::optional<QString> password = request.password();
    if (!password)
        return session.usage(QStringLiteral("没有得到密码"), synopsis());

    session.engine().setNameEncoding(request.nameEncoding);
    qsizetype succeeded = 0;
    qsizetype failed = 0;
    for (const QString& archive : request.archives) {
        // Checked between archives: an interrupt that lands after one archive finishes still stops
        // the batch before the next starts, with exit code 130.
        if (session.interrupted()) {
            CliSession::printError(QStringLiteral("操作已取消"));
            return CliSession::Interrupted;
        }
        const QString folder =
            request.folder.isEmpty() ? PathTools::parentPath(archive) : request.folder;
        try {
            // Numbered by the engine when taken, also by a run that publishes first meanwhile.
            const QString destination =
                PathTools::join(folder, OutputNaming::extractionStem(archive));
            const QString published = session.engine().extract(
                archive, destination, *password, session.progressCallback(), session.stopToken(),
                NameCollision::Renumber, request.members);
            session.progress().finish();
            CliSession::printLine(published);
            ++succeeded;
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            // Cancellation is told apart from an ordinary failure: it goes to fail and ends the
            // batch, while any other error is printed with the archive's name and the loop goes
            // on.
            if (session.interrupted() || isJobCancellation(failure))
                return session.fail(failure);
            // The progress line is closed first so the error starts on its own line.
            session.progress().finish();
            CliSession::printError(archive + QStringLiteral("：") + CliSession::describe(failure));
            ++failed;
        }
    }
    CliSession::printError(ProgressTexts::batchSummaryText(succeeded, failed));
    // E.g. two of three archives extracted gives exit 1.
    return failed == 0 ? CliSession::Success : CliSession::Failure;
}

} // namespace vondle
