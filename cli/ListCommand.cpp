/*
 * Lists one archive's members through the engine and prints them as aligned text lines or as an
 * indented JSON array. Arguments, the one-archive rule and the password are settled before the
 * engine is touched; any engine failure goes to fail.
 */
#include "ListCommand.h"

#include "ArchiveArguments.h"
#include "CliSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vondle {

namespace {

QString synopsis() {
    return QStringLiteral("用法: vondle-cli list [--json] [--name-encoding 编码] [--password-env | "
                          "--password-prompt]\n"
                          "                      压缩包\n"
                          "每行一个条目：大小（目录为 -，未知为 ?）和路径，目录以 / 结尾。\n") +
           ArchiveArguments::nameEncodingHelp() + CliSession::passwordHelp();
}

// Each member becomes an object with id, path, size and isDirectory; an unknown size becomes JSON
// null rather than the unknownSize marker.
QString asJson(const QList<ArchiveEntry>& entries) {
    QJsonArray array;
    for (const ArchiveEntry& entry : entries) {
        array.append(QJsonObject{{QStringLiteral("id"), entry.id},
                                 {QStringLiteral("path"), entry.path},
                                 {QStringLiteral("size"), entry.size == ArchiveEntry::unknownSize
                                                              ? QJsonValue()
                                                              : QJsonValue(entry.size)},
                                 {QStringLiteral("isDirectory"), entry.isDirectory}});
    }
    // The indented text ends in a newline, which trimmed drops; an empty list still gives "[]".
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)).trimmed();
}

QString asLines(const QList<ArchiveEntry>& entries) {
    QStringList lines;
    lines.reserve(entries.size());
    for (const ArchiveEntry& entry : entries) {
        // Directories show "-" whatever their size; e.g. a 1234-byte file gives "1234" padded to
        // fourteen columns, then two spaces and the path; longer numbers are not cut.
        const QString size = entry.isDirectory ? QStringLiteral("-")
                             : entry.size == ArchiveEntry::unknownSize
                                 ? QStringLiteral("?")
                                 : QString::number(entry.size);
        lines << size.rightJustified(14) + QStringLiteral("  ") + entry.path +
                     (entry.isDirectory ? QStringLiteral("/") : QString());
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

int ListCommand::run(CliSession& session, const QStringList& arguments) {
    ArchiveArguments request;
    if (const CommandLine::Outcome parsed = ArchiveArguments::parse(
            arguments, ArchiveArguments::JsonOption | ArchiveArguments::NameEncodingOption,
            request);
        !parsed.isRequest())
        return CliSession::helpOrUsage(parsed, synopsis());
    // Checked after parsing so help and option problems come first; zero archives is refused here
    // too.
    if (request.archives.size() != 1)
        return session.usage(QStringLiteral("list 一次只读取一个压缩包"), synopsis());
    const std::optional<QString> password = request.password();
    if (!password)
        return session.usage(QStringLiteral("没有得到密码"), synopsis());

    session.engine().setNameEncoding(request.nameEncoding);
    try {
        const QList<ArchiveEntry> entries =
            session.engine().list(request.archives.first(), *password, session.stopToken());
        const QString text = request.json ? asJson(entries) : asLines(entries);
        // Only the line form can come out empty, for an archive with no members; then nothing is
        // printed.
        if (!text.isEmpty())
            CliSession::printLine(text);
        return CliSession::Success;
    } catch (...) {
        return session.fail(std::current_exception());
    }
}

} // namespace vondle
