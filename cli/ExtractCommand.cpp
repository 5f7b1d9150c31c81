#include "ExtractCommand.h"

#include "ArchiveArguments.h"
#include "CliSession.h"
#include "engine/EngineError.h"
#include "engine/OutputNaming.h"
#include "engine/PathTools.h"

namespace vondle {

namespace {

QString synopsis() {
    return QStringLiteral(
        "用法: vondle-cli extract [--to 目录] [--password-env | --password-prompt] 压缩包…\n"
        "每个压缩包解压到一个新目录“名称 已解压”（已存在时编号），默认位于压缩包旁。\n"
        "密码来自环境变量 VONDLE_PASSWORD（--password-env）或终端输入（--password-prompt）。");
}

// The batch summary the window shows too.
QString summary(qsizetype succeeded, qsizetype failed) {
    if (failed == 0)
        return QStringLiteral("解压完成 · ") + QString::number(succeeded) +
               QStringLiteral(" 个压缩包，原文件已保留");
    return QStringLiteral("已完成 ") + QString::number(succeeded) + QStringLiteral(" 项，") +
           QString::number(failed) + QStringLiteral(" 项未完成");
}

bool isJobCancellation(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const JobCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

int ExtractCommand::run(CliSession& session, const QStringList& arguments) {
    if (arguments.contains(QStringLiteral("--help"))) {
        CliSession::printLine(synopsis());
        return CliSession::Success;
    }
    ArchiveArguments request;
    if (const QString problem =
            ArchiveArguments::parse(arguments, ArchiveArguments::ToOption, request);
        !problem.isEmpty())
        return session.usage(problem, synopsis());
    const std::optional<QString> password = request.password();
    if (!password)
        return session.usage(QStringLiteral("没有得到密码"), synopsis());

    qsizetype succeeded = 0;
    qsizetype failed = 0;
    for (const QString& archive : request.archives) {
        if (session.interrupted()) {
            CliSession::printError(QStringLiteral("操作已取消"));
            return CliSession::Interrupted;
        }
        const QString folder =
            request.folder.isEmpty() ? PathTools::parentPath(archive) : request.folder;
        try {
            const QString destination = OutputNaming::unusedURL(
                PathTools::join(folder, OutputNaming::extractionStem(archive)));
            const QString published = session.engine().extract(
                archive, destination, *password, session.progressCallback(), session.stopToken());
            session.progress().finish();
            CliSession::printLine(published);
            ++succeeded;
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (session.interrupted() || isJobCancellation(failure))
                return session.fail(failure);
            session.progress().finish();
            CliSession::printError(archive + QStringLiteral("：") + CliSession::describe(failure));
            ++failed;
        }
    }
    CliSession::printError(summary(succeeded, failed));
    return failed == 0 ? CliSession::Success : CliSession::Failure;
}

} // namespace vondle
