/*
 * Turns the compress command's arguments into a Request, settles the password and the archive's
 * location, then runs the engine. parse checks only the shape of the arguments; the name rules run
 * later, inside the try, so their EngineError reaches fail like an engine failure. Published paths
 * are printed one per line.
 */
#include "CompressCommand.h"

#include "CliSession.h"
#include "engine/EngineError.h"
#include "engine/NameCollision.h"
#include "engine/files/OutputNaming.h"
#include "engine/files/PathTools.h"
#include "records/ArchiveOptions.h"

#include <optional>

namespace vondle {

namespace {

QString synopsis() {
    return QStringLiteral(
               "用法: vondle-cli compress [--format zip|7z|tar|tar.gz] [--level 0-9] [--volume-mb "
               "N]\n"
               "                          [--keep-mac-metadata] [--password-env | "
               "--password-prompt]\n"
               "                          (--output 压缩包 | --to 目录 [--name 名称]) 输入…\n") +
           CliSession::passwordHelp();
}

// "tgz" is accepted as another spelling of tar.gz; a missing value or any other name makes the
// caller refuse --format.
std::optional<ArchiveFormat> formatNamed(const QString& name) {
    if (name == QStringLiteral("zip"))
        return ArchiveFormat::Zip;
    if (name == QStringLiteral("7z"))
        return ArchiveFormat::SevenZip;
    if (name == QStringLiteral("tar"))
        return ArchiveFormat::Tar;
    if (name == QStringLiteral("tar.gz") || name == QStringLiteral("tgz"))
        return ArchiveFormat::TarGzip;
    return std::nullopt;
}

// Once parse accepts, exactly one of output and folder is set, both absolute; name stays as typed
// and inputs keep their argument order.
struct Request {
    ArchiveOptions options;
    QString output;
    QString folder;
    QString name;
    QStringList inputs;
    bool passwordFromEnvironment = false;
    bool passwordPrompt = false;
};

// Fills `request` when the arguments make one.
CommandLine::Outcome parse(const QStringList& arguments, Request& request) {
    using Outcome = CommandLine::Outcome;
    CommandLine line(arguments);
    while (!line.atEnd()) {
        const CommandLine::Argument argument = line.next();
        if (argument.kind == CommandLine::Kind::Help)
            return Outcome::help();
        const QString& option = argument.text;
        // Names and options may be interleaved; each name is made absolute at once, against the
        // working folder.
        if (argument.kind == CommandLine::Kind::Name) {
            request.inputs << CommandLine::absolutePath(option);
            continue;
        }
        bool ok = true;
        if (option == QStringLiteral("--format")) {
            const std::optional<QString> name = line.value();
            const auto format = name ? formatNamed(*name) : std::nullopt;
            if (!format)
                return Outcome::refusal(QStringLiteral("--format 应为 zip、7z、tar 或 tar.gz"));
            request.options.format = *format;
        } else if (option == QStringLiteral("--level")) {
            // Out-of-range levels are left to the engine, which refuses them with its own message.
            request.options.level = line.value().value_or(QString()).toLongLong(&ok);
            // A missing value reaches toLongLong as an empty string, which sets ok to false, so
            // "--level" at the very end gets this refusal too.
            if (!ok)
                return Outcome::refusal(QStringLiteral("--level 需要一个整数"));
        } else if (option == QStringLiteral("--volume-mb")) {
            request.options.volumeMB = line.value().value_or(QString()).toLongLong(&ok);
            if (!ok)
                return Outcome::refusal(QStringLiteral("--volume-mb 需要一个整数"));
        } else if (option == QStringLiteral("--keep-mac-metadata")) {
            request.options.excludeMacMetadata = false;
        } else if (option == QStringLiteral("--password-env")) {
            request.passwordFromEnvironment = true;
        } else if (option == QStringLiteral("--password-prompt")) {
            request.passwordPrompt = true;
        } else if (option == QStringLiteral("--output")) {
            const std::optional<QString> output = line.value();
            if (!output)
                return Outcome::refusal(QStringLiteral("--output 需要一个路径"));
            // A repeated --output or --to replaces the earlier value.
            request.output = CommandLine::absolutePath(*output);
        } else if (option == QStringLiteral("--to")) {
            const std::optional<QString> folder = line.value();
            if (!folder)
                return Outcome::refusal(QStringLiteral("--to 需要一个目录"));
            request.folder = CommandLine::absolutePath(*folder);
        } else if (option == QStringLiteral("--name")) {
            const std::optional<QString> name = line.value();
            if (!name)
                return Outcome::refusal(QStringLiteral("--name 需要一个名称"));
            request.name = *name;
        } else {
            // Only arguments starting with "--" reach this branch; a short form such as "-o" was
            // already taken as an input.
            return Outcome::refusal(QStringLiteral("无法识别的选项：") + option);
        }
    }
    // Equal emptiness means both or neither was given; e.g. "--output a.zip --to dir" is refused
    // here.
    if (request.output.isEmpty() == request.folder.isEmpty())
        return Outcome::refusal(QStringLiteral("请用 --output 或 --to 指定输出位置（二选一）"));
    // --name only feeds destinationIn, so it is refused unless --to was given.
    if (!request.name.isEmpty() && request.folder.isEmpty())
        return Outcome::refusal(QStringLiteral("--name 只能与 --to 一起使用"));
    if (request.passwordFromEnvironment && request.passwordPrompt)
        return Outcome::refusal(QStringLiteral("--password-env 与 --password-prompt 只能选一个"));
    return Outcome::request();
}

// One rule for an archive's name, the window's, whichever option gave it: the name and its stem
// without the format's extension must both be usable.
void requireValidName(const QString& name, const QString& extension) {
    // Either failure throws an invalid-input EngineError that run's catch hands to fail, before
    // anything is compressed.
    if (!OutputNaming::isValidArchiveName(name) ||
        !OutputNaming::isValidArchiveName(OutputNaming::archiveStem(name, extension)))
        throw EngineError::invalidInput(
            QStringLiteral("请输入有效的压缩包名称，不要包含 /、: 或换行。"));
}

// The archive location for --to: the name, or the first input's. The engine numbers it when it
// is taken, also by a run that publishes first while this one works.
QString destinationIn(const Request& request) {
    const QString extension = fileExtension(request.options.format);
    // Trimming means a name of only spaces counts as absent, and the first input's suggested name
    // is used instead.
    QString name = request.name.trimmed();
    if (name.isEmpty() && !request.inputs.isEmpty())
        name = OutputNaming::suggestedArchiveName(request.inputs.first());
    const QString stem = OutputNaming::archiveStem(name, extension);
    // With no inputs the engine's own refusal comes first; otherwise a name the window would
    // refuse must not move the archive out of the chosen folder either.
    if (!name.isEmpty())
        requireValidName(name, extension);
    return OutputNaming::numberedArchiveURL(request.folder, stem, extension, 1);
}

// The archive location for --output, whose file name follows the rule of --name.
QString checkedOutput(const Request& request) {
    // Only the last component of the --output path is trimmed and checked; the path is returned as
    // given, so spaces around that component stay in what the engine receives.
    requireValidName(PathTools::lastComponent(request.output).trimmed(),
                     fileExtension(request.options.format));
    return request.output;
}

} // namespace

int CompressCommand::run(CliSession& session, const QStringList& arguments) {
    Request request;
    if (const CommandLine::Outcome parsed = parse(arguments, request); !parsed.isRequest())
        return CliSession::helpOrUsage(parsed, synopsis());

    const auto password =
        CliSession::password(request.passwordFromEnvironment, request.passwordPrompt);
    // An absent password means the chosen source gave nothing; it is reported as a usage problem,
    // before any work.
    if (!password)
        return session.usage(QStringLiteral("没有得到密码"), synopsis());
    request.options.password = *password;

    // The name checks throw too, so they share this try and map through fail to exit 1 or 130.
    try {
        const QString destination =
            request.output.isEmpty() ? destinationIn(request) : checkedOutput(request);
        // --output names the exact file; --to only the folder, the name being a suggestion.
        const NameCollision collision =
            request.output.isEmpty() ? NameCollision::Renumber : NameCollision::Refuse;
        const QStringList published =
            session.engine().compress(request.inputs, destination, request.options,
                                      session.progressCallback(), session.stopToken(), collision);
        // Closes the redrawn progress line before the paths are printed.
        session.progress().finish();
        // The published paths, one per line, are the command's only normal output; progress went
        // to standard error.
        for (const QString& path : published)
            CliSession::printLine(path);
        return CliSession::Success;
    } catch (...) {
        return session.fail(std::current_exception());
    }
}

} // namespace vondle
