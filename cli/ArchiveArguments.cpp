#include "ArchiveArguments.h"

#include "CliSession.h"

#include <QDir>
#include <QFileInfo>

namespace vondle {

namespace {

QString absolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString nameEncodingProblem() {
    QStringList names = NameEncoding::choiceNames();
    const QString last = names.takeLast();
    return QStringLiteral("--name-encoding 应为 ") + names.join(QStringLiteral("、")) +
           QStringLiteral(" 或 ") + last;
}

} // namespace

QString ArchiveArguments::parse(QStringList arguments, int allowed, ArchiveArguments& request) {
    bool onlyArchives = false;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (onlyArchives || !argument.startsWith(QStringLiteral("--"))) {
            request.archives << absolute(argument);
        } else if (argument == QStringLiteral("--")) {
            onlyArchives = true;
        } else if (argument == QStringLiteral("--json") && (allowed & JsonOption)) {
            request.json = true;
        } else if (argument == QStringLiteral("--to") && (allowed & ToOption)) {
            if (arguments.isEmpty())
                return QStringLiteral("--to 需要一个目录");
            request.folder = absolute(arguments.takeFirst());
        } else if (argument == QStringLiteral("--name-encoding") &&
                   (allowed & NameEncodingOption)) {
            const std::optional<NameEncoding::Choice> choice =
                arguments.isEmpty() ? std::nullopt : NameEncoding::named(arguments.takeFirst());
            if (!choice)
                return nameEncodingProblem();
            request.nameEncoding = *choice;
        } else if (argument == QStringLiteral("--password-env")) {
            request.passwordFromEnvironment = true;
        } else if (argument == QStringLiteral("--password-prompt")) {
            request.passwordPrompt = true;
        } else {
            return QStringLiteral("无法识别的选项：") + argument;
        }
    }
    if (request.archives.isEmpty())
        return QStringLiteral("请指定压缩包");
    if (request.passwordFromEnvironment && request.passwordPrompt)
        return QStringLiteral("--password-env 与 --password-prompt 只能选一个");
    return {};
}

QString ArchiveArguments::nameEncodingHelp() {
    return QStringLiteral("--name-encoding ") + NameEncoding::choiceNames().join(QLatin1Char('|')) +
           QStringLiteral("：ZIP 中未标明编码的文件名按此读取（默认 auto，自动判断）。\n");
}

std::optional<QString> ArchiveArguments::password() const {
    return CliSession::password(passwordFromEnvironment, passwordPrompt);
}

} // namespace vondle
