/*
 * Merges the shipped Thunar actions into the text of a user's uca.xml without rewriting the rest
 * of it. parse reads a text only to note character offsets: the root tag's start, its end and
 * where </actions> begins, and each action's span with its trimmed unique-id and command. merge
 * cuts out, from the back, the user's actions that carry a shipped id or a numbered form of one
 * and start vondle. It then inserts the shipped actions before </actions>, renumbering any id a
 * kept action holds. nullopt comes back when either text fails to parse or a shipped action has no
 * id.
 */
#include "integration/desktop/ThunarActionMerge.h"

#include <QList>
#include <QSet>
#include <QXmlStreamReader>

namespace vondle {

namespace {

// begin is the '<' of <action>, end the offset just past its end tag.
struct ActionSpan {
    qsizetype begin = -1;
    qsizetype end = -1;
    QString uniqueId;
    QString command;
};

struct Document {
    QList<ActionSpan> actions;
    qsizetype rootOpenBegin = -1;
    qsizetype rootOpenEnd = -1;
    // Where </actions> begins; -1 for a self-closing <actions/>.
    qsizetype rootCloseBegin = -1;
};

// The reader reports where a token ends, and a text token swallows the '<' after it; a tag
// holds no raw '<', so the last one before the end is where the tag begins.
qsizetype tagBegin(const QString& text, qint64 tokenEnd) {
    // For <actions> at offset 0 the reader reports 9, and the search from 8 backwards finds the
    // '<' at 0.
    return text.lastIndexOf(QLatin1Char('<'), static_cast<qsizetype>(tokenEnd) - 1);
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

std::optional<Document> parse(const QString& text) {
    QXmlStreamReader reader(text);
    Document document;
    ActionSpan current;
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        const qint64 offset = reader.characterOffset();
        if (reader.isStartElement()) {
            ++depth;
            // A root element other than actions rejects the whole text.
            if (depth == 1) {
                if (reader.name() != QLatin1String("actions"))
                    return std::nullopt;
                document.rootOpenBegin = tagBegin(text, offset);
                document.rootOpenEnd = offset;
            } else if (depth == 2 && reader.name() == QLatin1String("action")) {
                current = ActionSpan{tagBegin(text, offset), -1, {}, {}};
            } else if (depth == 3 && current.begin >= 0 &&
                       reader.name() == QLatin1String("unique-id")) {
                current.uniqueId = reader.readElementText().trimmed();
                --depth; // readElementText consumed the end tag
            } else if (depth == 3 && current.begin >= 0 &&
                       reader.name() == QLatin1String("command")) {
                current.command = reader.readElementText().trimmed();
                --depth;
            }
        } else if (reader.isEndElement()) {
            // current.begin >= 0 tells an action apart from any other second-level element.
            if (depth == 2 && current.begin >= 0) {
                current.end = offset;
                document.actions << current;
                current = ActionSpan{};
            } else if (depth == 1) {
                // A self-closing root reports its end at the offset where its start ended, so
                // equal offsets mark <actions/>.
                document.rootCloseBegin =
                    offset == document.rootOpenEnd ? -1 : tagBegin(text, offset);
            }
            --depth;
        }
    }
    // A reader error or a text with no root element gives nullopt.
    if (reader.hasError() || document.rootOpenBegin < 0)
        return std::nullopt;
    return document;
}

// The span of an element, widened to its whole lines when nothing else stands on them, so that
// removing it leaves no empty line behind.
std::pair<qsizetype, qsizetype> lineSpan(const QString& text, qsizetype begin, qsizetype end) {
    qsizetype lineBegin = begin;
    while (lineBegin > 0 && isBlank(text.at(lineBegin - 1)))
        --lineBegin;
    qsizetype lineEnd = end;
    while (lineEnd < text.size() && isBlank(text.at(lineEnd)))
        ++lineEnd;
    const bool startsLine = lineBegin == 0 || text.at(lineBegin - 1) == QLatin1Char('\n');
    const bool endsLine = lineEnd == text.size() || text.at(lineEnd) == QLatin1Char('\n');
    if (!startsLine || !endsLine)
        return {begin, end};
    // E.g. an indented action alone on its line loses its indent and its newline too; with other
    // text on the line only the element goes.
    return {lineBegin, lineEnd < text.size() ? lineEnd + 1 : lineEnd};
}

// The program a command line starts: its first word, with the shell's quotes and escapes
// undone, as Thunar splits it.
QString programOf(const QString& command) {
    QString word;
    QChar quote;
    // E.g. '/opt/my apps/vondle' --x gives /opt/my apps/vondle; a backslash outside quotes takes
    // the next character literally, inside quotes it stays, and leading blanks are skipped.
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                word += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('\\') && i + 1 < command.size()) {
            word += command.at(++i);
        } else if (c.isSpace()) {
            if (!word.isEmpty())
                break;
        } else {
            word += c;
        }
    }
    return word;
}

bool runsVondle(const QString& command) {
    // Matches vondle by its last path component, so vondle and /usr/bin/vondle both count.
    return programOf(command).section(QLatin1Char('/'), -1) == QLatin1String("vondle");
}

// One of our ids, or one of them with the number a merge gave it beside a user's action.
bool isOurId(const QString& id, const QSet<QString>& ourIds) {
    if (ourIds.contains(id))
        return true;
    const qsizetype dash = id.lastIndexOf(QLatin1Char('-'));
    bool numbered = false;
    // vondle-compress-2 passes through its base vondle-compress; vondle-compress-x does not, and
    // dash > 0 refuses an id that starts with its only dash.
    id.mid(dash + 1).toUInt(&numbered);
    return dash > 0 && numbered && ourIds.contains(id.left(dash));
}

// `id`, or the first of id-2, id-3… that no kept action holds.
QString freeId(const QString& id, const QSet<QString>& taken) {
    QString candidate = id;
    // E.g. with foo and foo-2 taken, foo becomes foo-3.
    for (int number = 2; taken.contains(candidate); ++number)
        candidate = id + QLatin1Char('-') + QString::number(number);
    return candidate;
}

} // namespace

std::optional<ThunarActionMerge::Result> ThunarActionMerge::merge(const QString& userText,
                                                                  const QString& fragmentText) {
    const std::optional<Document> user = parse(userText);
    const std::optional<Document> fragment = parse(fragmentText);
    if (!user || !fragment)
        return std::nullopt;

    QSet<QString> ourIds;
    for (const ActionSpan& action : fragment->actions) {
        // Each shipped action needs an id, since the ids are how a later merge finds it again.
        if (action.uniqueId.isEmpty())
            return std::nullopt;
        ourIds.insert(action.uniqueId);
    }

    Result result{userText, 0, {}};
    QSet<QString> keptIds;
    qsizetype removed = 0;
    // From the back, so that the offsets of the earlier actions stay valid.
    for (auto action = user->actions.crbegin(); action != user->actions.crend(); ++action) {
        // A user action goes only when its id is ours and it starts vondle; a kept action's id is
        // reserved, so a shipped action with that id is renamed.
        if (!isOurId(action->uniqueId, ourIds) || !runsVondle(action->command)) {
            ++result.keptActions;
            keptIds.insert(action->uniqueId);
            continue;
        }
        const auto [begin, end] = lineSpan(result.text, action->begin, action->end);
        result.text.remove(begin, end - begin);
        // All removed spans lie before </actions>, so their total shifts rootCloseBegin below.
        removed += end - begin;
    }

    QStringList ourActions;
    for (const ActionSpan& action : fragment->actions) {
        QString text = fragmentText.mid(action.begin, action.end - action.begin);
        const QString id = freeId(action.uniqueId, keptIds);
        if (id != action.uniqueId) {
            // Only the exact <unique-id>id</unique-id> text is replaced, with the id escaped as it
            // appears in the XML.
            text.replace(QStringLiteral("<unique-id>") + action.uniqueId.toHtmlEscaped() +
                             QStringLiteral("</unique-id>"),
                         QStringLiteral("<unique-id>") + id.toHtmlEscaped() +
                             QStringLiteral("</unique-id>"));
            result.renamed.append({action.uniqueId, id});
        }
        ourActions << text;
    }

    const QString block = ourActions.join(QLatin1Char('\n')) + QLatin1Char('\n');
    if (user->rootCloseBegin < 0) {
        // A self-closing <actions/> becomes an open and a close tag around the block.
        result.text.replace(user->rootOpenBegin, user->rootOpenEnd - user->rootOpenBegin,
                            QStringLiteral("<actions>\n") + block + QStringLiteral("</actions>"));
        return result;
    }
    qsizetype at = user->rootCloseBegin - removed;
    // Steps back over the indent of </actions> so that the block starts a line; a newline is added
    // when the tag shares its line with other text.
    while (at > 0 && isBlank(result.text.at(at - 1)))
        --at;
    const bool startsLine = at == 0 || result.text.at(at - 1) == QLatin1Char('\n');
    result.text.insert(at, (startsLine ? QString() : QStringLiteral("\n")) + block);
    return result;
}

QString ThunarActionMerge::emptyDocument() {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n");
}

} // namespace vondle
