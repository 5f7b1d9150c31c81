/*
 * Turns the shipped desktop files into their installed text and recognizes installed ones by a
 * marker line. For a key file the marker goes right after the first group header, and each Exec
 * line that starts the plain program gets the quoted path instead. For a script the marker goes
 * after the first line, and a `program=vondle` line gets a shell-quoted path. Binary files pass
 * unchanged, and carriesMarker looks for these same constants as whole lines.
 */
#include "integration/desktop/DesktopFileText.h"

#include <QList>

#include <algorithm>

namespace vondle {

namespace {

// Written into every text file vondle installs, so that a later run knows the file is its own.
const QByteArray keyFileMarker = QByteArrayLiteral("X-Vondle-Installed=true");
// The same marker behind '#', so that it is a comment line in a shell script.
const QByteArray scriptMarker = QByteArrayLiteral("# X-Vondle-Installed=true");

using Format = DesktopFileText::Format;

} // namespace

namespace {

// Quoted by the desktop-entry rules for Exec (Nemo splits with the same rules), then escaped as
// a key-file value, whose reader turns "\\" back into one backslash.
QString execProgram(const QString& program) {
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    const bool plain =
        std::none_of(program.begin(), program.end(), [](QChar c) { return reserved.contains(c); });
    if (plain)
        return program;
    QString quoted = QStringLiteral("\"");
    // Inside double quotes only the double quote, backtick, dollar and backslash keep a meaning,
    // so only they get a backslash.
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // Doubling comes last: /opt/$x/vondle becomes "/opt/\$x/vondle", then "/opt/\\$x/vondle",
    // which the key-file reader turns back into the Exec form.
    return quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

// Single-quoted for a shell; each ' inside closes the quote, adds an escaped one and reopens it,
// so it's becomes 'it'\''s'.
QString shellQuoted(QString text) {
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
           QLatin1Char('\'');
}

QByteArray preparedKeyFile(const QByteArray& source, const QString& program) {
    QList<QByteArray> lines = source.split('\n');
    const QByteArray plainExec =
        QByteArrayLiteral("Exec=") + DesktopFileText::plainProgram().toUtf8();
    bool marked = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!marked && lines.at(i).startsWith('[')) {
            // The marker follows the first line starting with '['; ++i now points at it, so the
            // loop's own ++i steps past it and the header is never taken for an Exec line.
            lines.insert(++i, keyFileMarker);
            marked = true;
            continue;
        }
        const QByteArray line = lines.at(i);
        // Matches only Exec=vondle or Exec=vondle plus a space, so Exec=vondle-foo stays; the
        // arguments are kept, e.g. Exec=vondle %F with program /a b/vondle becomes Exec="/a
        // b/vondle" %F.
        const bool startsPlainProgram =
            line == plainExec || line.startsWith(QByteArray(plainExec + ' '));
        if (program != DesktopFileText::plainProgram() && startsPlainProgram)
            lines[i] = QByteArrayLiteral("Exec=") + execProgram(program).toUtf8() +
                       line.mid(plainExec.size());
    }
    return lines.join('\n');
}

QByteArray preparedScript(const QByteArray& source, const QString& program) {
    QList<QByteArray> lines = source.split('\n');
    lines.insert(lines.isEmpty() ? 0 : 1, scriptMarker);
    const QByteArray plainLine =
        QByteArrayLiteral("program=") + DesktopFileText::plainProgram().toUtf8();
    if (program != DesktopFileText::plainProgram()) {
        for (QByteArray& line : lines) {
            if (line == plainLine)
                line = QByteArrayLiteral("program=") + shellQuoted(program).toUtf8();
        }
    }
    return lines.join('\n');
}

} // namespace

bool DesktopFileText::writableAsProgram(const QString& program) {
    return std::none_of(program.begin(), program.end(), [](QChar c) {
        return c == QLatin1Char('%') || c.unicode() < 0x20 || c.unicode() == 0x7f;
    });
}

QByteArray DesktopFileText::prepared(const QByteArray& source, Format format,
                                     const QString& program) {
    switch (format) {
    case Format::KeyFile:
        return preparedKeyFile(source, program);
    case Format::Script:
        return preparedScript(source, program);
    case Format::Binary:
        break;
    }
    return source;
}

// The path is HTML-escaped because the fragment is XML; only a <command> starting with vondle and
// a space is rewritten.
QString DesktopFileText::preparedThunarFragment(QString fragment, const QString& program) {
    if (program == plainProgram())
        return fragment;
    const QString plainCommand = QStringLiteral("<command>") + plainProgram() + QLatin1Char(' ');
    return fragment.replace(plainCommand, QStringLiteral("<command>") +
                                              shellQuoted(program).toHtmlEscaped() +
                                              QLatin1Char(' '));
}

bool DesktopFileText::carriesMarker(const QByteArray& contents, Format format) {
    const QList<QByteArray> lines = contents.split('\n');
    switch (format) {
    case Format::KeyFile:
        return lines.contains(keyFileMarker);
    case Format::Script:
        return lines.contains(scriptMarker);
    case Format::Binary:
        break;
    }
    return false;
}

} // namespace vondle
