/*
 * Consumes a command's arguments from the front of one shrinking list: atEnd swallows a lone "--"
 * once and from then on everything is a name, next classifies the rest, and value takes the
 * following argument whatever it looks like.
 */
#include "CommandLine.h"

#include <QDir>
#include <QFileInfo>

namespace vondle {

namespace {

const QString separator = QStringLiteral("--");

} // namespace

CommandLine::CommandLine(QStringList arguments)
    : m_rest(std::move(arguments)) {}

bool CommandLine::atEnd() {
    // A later "--" is kept and returned as a name.
    if (!m_onlyNames && !m_rest.isEmpty() && m_rest.first() == separator) {
        m_rest.removeFirst();
        m_onlyNames = true;
    }
    return m_rest.isEmpty();
}

CommandLine::Argument CommandLine::next() {
    if (atEnd())
        return {};
    QString text = m_rest.takeFirst();
    if (m_onlyNames || !text.startsWith(separator))
        return {Kind::Name, std::move(text)};
    if (text == QStringLiteral("--help"))
        return {Kind::Help, std::move(text)};
    return {Kind::Option, std::move(text)};
}

std::optional<QString> CommandLine::value() {
    if (m_rest.isEmpty())
        return std::nullopt;
    return m_rest.takeFirst();
}

QString CommandLine::absolutePath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace vondle
