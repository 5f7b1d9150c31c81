/*
 * Turns the arguments of list, extract and test into an ArchiveArguments request. CommandLine
 * walks them, and each option is taken only when its bit is set in the caller's `allowed` mask,
 * while the two password options are always taken. Parsing stops at the first help request or
 * refusal. After the loop it checks the rules that span several options. The password itself is
 * read later, on demand, through CliSession.
 */
#include "ArchiveArguments.h"

#include "CliSession.h"

namespace vondle {

namespace {

// Joins every choice name but the last with "、" and puts "或" before the last, so names a, b, c
// give "a、b 或 c".
QString nameEncodingProblem() {
    QStringList names = NameEncoding::choiceNames();
    const QString last = names.takeLast();
    return QStringLiteral("--name-encoding 应为 ") + names.join(QStringLiteral("、")) +
           QStringLiteral(" 或 ") + last;
}

} // namespace

// Fields are written as they are parsed, so a refusal can leave `request` partly filled. An option
// whose bit is missing from `allowed` falls through to the unrecognised-option refusal. A repeated
// --to replaces the folder, while each --only adds a member.
CommandLine::Outcome ArchiveArguments::parse(const QStringList& arguments, int allowed,
                                             ArchiveArguments& request) {
    using Outcome = CommandLine::Outcome;
    CommandLine line(arguments);
    while (!line.atEnd()) {
        const CommandLine::Argument argument = line.next();
        if (argument.kind == CommandLine::Kind::Help)
            return Outcome::help();
        const QString& text = argument.text;
        if (argument.kind == CommandLine::Kind::Name) {
            request.archives << CommandLine::absolutePath(text);
        } else if (text == QStringLiteral("--json") && (allowed & JsonOption)) {
            request.json = true;
        } else if (text == QStringLiteral("--to") && (allowed & ToOption)) {
            const std::optional<QString> folder = line.value();
            if (!folder)
                return Outcome::refusal(QStringLiteral("--to 需要一个目录"));
            request.folder = CommandLine::absolutePath(*folder);
        } else if (text == QStringLiteral("--name-encoding") && (allowed & NameEncodingOption)) {
            const std::optional<QString> name = line.value();
            // A missing value and an unknown name end in the same refusal.
            const std::optional<NameEncoding::Choice> choice =
                name ? NameEncoding::named(*name) : std::nullopt;
            if (!choice)
                return Outcome::refusal(nameEncodingProblem());
            request.nameEncoding = *choice;
        } else if (text == QStringLiteral("--only") && (allowed & OnlyOption)) {
            // A folder as list shows it, with its closing slash, is the folder.
            QString member = line.value().value_or(QString());
            // "docs/" and "docs//" both become "docs"; a missing value or one made only of slashes
            // ends up empty and is refused below.
            while (member.endsWith(QLatin1Char('/')))
                member.chop(1);
            if (member.isEmpty())
                return Outcome::refusal(QStringLiteral("--only 需要压缩包内的一个路径"));
            request.members << member;
        } else if (text == QStringLiteral("--password-env")) {
            request.passwordFromEnvironment = true;
        } else if (text == QStringLiteral("--password-prompt")) {
            request.passwordPrompt = true;
        } else {
            return Outcome::refusal(QStringLiteral("无法识别的选项：") + text);
        }
    }
    // These checks run only once every argument is read, so the order of options does not matter.
    if (request.archives.isEmpty())
        return Outcome::refusal(QStringLiteral("请指定压缩包"));
    if (!request.members.isEmpty() && request.archives.size() != 1)
        return Outcome::refusal(QStringLiteral("使用 --only 时只能指定一个压缩包"));
    if (request.passwordFromEnvironment && request.passwordPrompt)
        return Outcome::refusal(QStringLiteral("--password-env 与 --password-prompt 只能选一个"));
    return Outcome::request();
}

QString ArchiveArguments::nameEncodingHelp() {
    return QStringLiteral("--name-encoding ") + NameEncoding::choiceNames().join(QLatin1Char('|')) +
           QStringLiteral("：ZIP 中未标明编码的文件名按此读取（默认 auto，自动判断）。\n");
}

// Both flags are passed through and CliSession picks the source.
std::optional<QString> ArchiveArguments::password() const {
    return CliSession::password(passwordFromEnvironment, passwordPrompt);
}

} // namespace vondle
