#include "engine/runner/CompressorFailure.h"

#include "engine/EngineMessages.h"
#include "engine/files/FileError.h"
#include "engine/runner/CompressorLaunch.h"
#include "engine/runner/CompressorRunner.h"

#include <QDir>
#include <QRegularExpression>

#include <array>
#include <cerrno>
#include <optional>
#include <string>

namespace vondle {

namespace {

// The compressor names what went wrong near its start (the archive could not be opened) or at its
// end (it stopped); between the two a long run holds progress and member names.
constexpr qsizetype windowBytes = 64 * 1024;

bool isLineBreak(char32_t c) {
    return c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == U'\u0085' ||
           c == U'\u2028' || c == U'\u2029';
}

// Control characters, and the direction marks that could make a name read as something else.
bool isInvisible(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x200e || c == 0x200f ||
           (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// One line as a terminal leaves it: a backspace steps back over what was drawn, and what follows
// overwrites it. This is how the compressor draws and erases its progress.
QString rendered(const char32_t* begin, const char32_t* end) {
    std::u32string screen;
    std::size_t cursor = 0;
    for (const char32_t* at = begin; at != end; ++at) {
        char32_t c = *at;
        if (c == U'\b') {
            cursor -= cursor > 0 ? 1 : 0;
            continue;
        }
        if (c == U'\t')
            c = U' ';
        else if (isInvisible(c))
            continue;
        if (cursor < screen.size())
            screen[cursor] = c;
        else
            screen.push_back(c);
        ++cursor;
    }
    return QString::fromUcs4(screen.data(), static_cast<qsizetype>(screen.size())).trimmed();
}

// A progress line that was left standing: "13% 1 + big.bin".
bool isProgress(const QString& line) {
    static const QRegularExpression progress(QStringLiteral("^\\d{1,3}%"));
    return progress.match(line).hasMatch();
}

QStringList linesOf(QByteArrayView bytes, bool dropFirst) {
    const QList<uint> text = QString::fromUtf8(bytes).toUcs4();
    const auto* codePoints = reinterpret_cast<const char32_t*>(text.constData());
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(codePoints[i]))
            continue;
        const bool cut = dropFirst && start == 0;
        const QString line = rendered(codePoints + start, codePoints + i);
        start = i + 1;
        if (!cut && !line.isEmpty() && !isProgress(line))
            lines << line;
    }
    return lines;
}

// "Path = …", "Volume Index = 0": a listing's property lines, which carry member names.
bool isProperty(const QString& line) {
    static const QRegularExpression property(QStringLiteral("^[A-Z][A-Za-z ]* = "));
    return property.match(line).hasMatch();
}

// "System ERROR:", "Enter password:", "Scanning the drive for archives:".
bool isHeading(const QString& line) {
    return line.endsWith(QLatin1Char(':')) && !line.chopped(1).contains(QLatin1Char(':'));
}

// "Sub items Errors: 1", "Size:       0".
bool isCounter(const QString& line) {
    static const QRegularExpression counter(QStringLiteral("^[A-Za-z' ]+:\\s*\\d+$"));
    return counter.match(line).hasMatch();
}

bool isSeparator(const QString& line) {
    static const QRegularExpression separator(QStringLiteral("^-+$"));
    return separator.match(line).hasMatch();
}

QString lastMeaningfulLine(const QStringList& lines) {
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!isProperty(*line) && !isHeading(*line) && !isCounter(*line) && !isSeparator(*line))
            return *line;
    }
    return {};
}

// Compressor text as it may be shown: secrets masked, at most 500 characters.
QString shown(const QString& text, const QStringList& secrets) {
    return CompressorRunner::safeMessage(text.toUtf8(), secrets);
}

bool askedForMissingPassword(const QStringList& lines) {
    bool asked = false;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("Enter password")))
            asked = true;
        else if (asked && line == QStringLiteral("Break signaled"))
            return true;
    }
    return false;
}

bool refusedPassword(const QStringList& lines) {
    for (const QString& line : lines) {
        if ((line.startsWith(QStringLiteral("ERROR:")) &&
             line.contains(QStringLiteral("Wrong password"))) ||
            line.startsWith(QStringLiteral("Cannot open encrypted archive")))
            return true;
    }
    return false;
}

bool looksDamaged(const QStringList& lines) {
    static const std::array<QString, 11> signs = {
        QStringLiteral("Cannot open the file as"),
        QStringLiteral("Is not archive"),
        QStringLiteral("Unexpected end of archive"),
        QStringLiteral("Unexpected end of data"),
        QStringLiteral("CRC Failed"),
        QStringLiteral("Data Error"),
        QStringLiteral("Headers Error"),
        QStringLiteral("Unsupported Method"),
        QStringLiteral("Unconfirmed start of archive"),
        QStringLiteral("There are data after the end of archive"),
        // A compressed stream followed by something else (.tbz, .tlz with junk at the end).
        QStringLiteral("There are some data after the end of the payload data"),
    };
    for (const QString& line : lines) {
        if (isProperty(line))
            continue;
        for (const QString& sign : signs) {
            if (line.contains(sign))
                return true;
        }
    }
    return false;
}

bool cannotFindArchive(int status, const QStringList& lines) {
    // 7 is the compressor's status for a command it refuses before it starts.
    return status == 7 && lines.contains(QStringLiteral("Cannot find archive"));
}

struct SystemError {
    int number = 0;
    QString path; // as the compressor wrote it; empty when it named none
};

QString withoutMessagePrefix(QString text) {
    for (const QString& prefix : {QStringLiteral("ERROR:"), QStringLiteral("WARNING:")}) {
        if (text.startsWith(prefix))
            return text.mid(prefix.size()).trimmed();
    }
    return text.trimmed();
}

// The path in one of the compressor's forms:
//   "ERROR: Cannot open output file : errno=36 : File name too long : /path"
//   "ERROR: /path : opening : errno=13 : Permission denied"
//   "WARNING: errno=2 : No such file or directory", the path on the next line.
QString pathOf(const QString& before, const QString& after, const QString& nextLine) {
    const QString separator = QStringLiteral(" : ");
    if (after.startsWith(separator)) {
        const QString rest = after.mid(separator.size());
        if (const qsizetype cut = rest.indexOf(separator); cut >= 0)
            return rest.mid(cut + separator.size());
    }
    QString subject = withoutMessagePrefix(before);
    if (subject.endsWith(QLatin1Char(':')))
        subject = subject.chopped(1).trimmed();
    if (const qsizetype cut = subject.lastIndexOf(separator); cut >= 0)
        return subject.left(cut);
    const bool bareMessage = before.startsWith(QStringLiteral("WARNING:")) ||
                             before.startsWith(QStringLiteral("ERROR:"));
    if (subject.isEmpty() && bareMessage && !isHeading(nextLine) && !isCounter(nextLine))
        return nextLine;
    return {};
}

// The first platform error the compressor reported: later ones usually follow from it (a folder
// that could not be made leaves every file in it missing).
std::optional<SystemError> firstSystemError(const QStringList& lines) {
    static const QRegularExpression errnoMark(QStringLiteral("errno=(\\d+)"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const QRegularExpressionMatch match = errnoMark.match(line);
        if (isProperty(line) || !match.hasMatch())
            continue;
        const QString next = i + 1 < lines.size() ? lines.at(i + 1) : QString();
        return SystemError{match.captured(1).toInt(), pathOf(line.left(match.capturedStart()),
                                                             line.mid(match.capturedEnd()), next)};
    }
    return std::nullopt;
}

} // namespace

CompressorFailure CompressorFailure::classify(const FailureContext& context, int status,
                                              QByteArrayView output, const QStringList& secrets) {
    const QStringList lines = screenLines(output);
    const auto unknown = [&] {
        return CompressorFailure(Reason::Unknown,
                                 shown(context.withUserPaths(lastMeaningfulLine(lines)), secrets));
    };
    // Ended by a signal: whatever it printed last was not its verdict.
    if (status > 128 && status < 255)
        return unknown();
    if (askedForMissingPassword(lines))
        return {Reason::MissingPassword, QStringLiteral("此压缩包需要密码。")};
    if (refusedPassword(lines))
        return {Reason::WrongPassword, QStringLiteral("密码不正确。")};
    if (const std::optional<SystemError> error = firstSystemError(lines)) {
        const int number = error->number;
        if (number == ENOSPC || number == EDQUOT)
            return {Reason::DiskFull, QStringLiteral("磁盘空间不足。")};
        // Every source was there when packing began.
        if (number == ENOENT && context.operation == FailureContext::Operation::Pack &&
            !error->path.isEmpty() && !context.isStaged(error->path))
            return {Reason::SourceChanged, EngineMessages::sourcesChanged()};
        if (const std::optional<QString> reason = fileErrorReason(number)) {
            const QString path =
                error->path.isEmpty() ? context.subject() : context.userPath(error->path);
            return {Reason::FileSystem, *reason + QStringLiteral("：") + shown(path, secrets)};
        }
        return unknown();
    }
    if (looksDamaged(lines))
        return {Reason::Damaged, EngineMessages::damagedArchive()};
    if (!context.archive.isEmpty() && context.operation != FailureContext::Operation::Pack &&
        cannotFindArchive(status, lines))
        return {Reason::ArchiveNotFound,
                QStringLiteral("找不到压缩包文件：") + shown(context.archive, secrets)};
    return unknown();
}

EngineError CompressorFailure::errorOf(const CompressorCommand& command, int status,
                                       QByteArrayView output) {
    if (command.failureMeaning) {
        if (std::optional<EngineError> meaning = command.failureMeaning(status, output))
            return *std::move(meaning);
    }
    FailureContext context = command.failureContext;
    context.workingFolder = command.currentDirectory.value_or(QDir::currentPath());
    return classify(context, status, output, CompressorLaunch::secretsOf(command)).error();
}

EngineError CompressorFailure::error() const {
    using Problem = EngineError::PasswordProblem;
    if (m_reason == Reason::Unknown)
        return EngineError::commandFailed(m_text);
    if (m_reason == Reason::MissingPassword)
        return EngineError::passwordRefused(m_text, Problem::Missing);
    if (m_reason == Reason::WrongPassword)
        return EngineError::passwordRefused(m_text, Problem::Wrong);
    return EngineError::recognisedCommandFailure(m_text);
}

QStringList CompressorFailure::screenLines(QByteArrayView output) {
    if (output.size() <= 2 * windowBytes)
        return linesOf(output, false);
    // The tail's first line is cut, perhaps inside a character.
    return linesOf(output.first(windowBytes), false) + linesOf(output.last(windowBytes), true);
}

} // namespace vondle
