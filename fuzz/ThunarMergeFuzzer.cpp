// Thunar's action merge on a damaged or hostile uca.xml, with the fragment vondle installs. A
// text that is not a well-formed <actions> document must be refused whole (nothing is written
// then); a merged text must be well-formed, keep every action that does not run vondle, hold our
// actions once each, and stay the same when merged again.

#include "FuzzCheck.h"

#include "integration/desktop/ThunarActionMerge.h"

#include <QFile>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>

using namespace vondle;
using fuzz::require;

namespace {

struct Action {
    QString uniqueId;
    QString command;
    bool operator==(const Action&) const = default;
};

// The actions of a uca.xml as Thunar reads them, in order; nothing when the text is not
// well-formed.
std::optional<QList<Action>> actionsOf(const QString& text) {
    QXmlStreamReader reader(text);
    QList<Action> actions;
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            if (depth == 2 && reader.name() == QLatin1String("action"))
                actions.append(Action{});
            const bool field = depth == 3 && !actions.isEmpty();
            if (field && reader.name() == QLatin1String("unique-id")) {
                actions.last().uniqueId = reader.readElementText().trimmed();
                --depth;
            } else if (field && reader.name() == QLatin1String("command")) {
                actions.last().command = reader.readElementText().trimmed();
                --depth;
            }
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    if (reader.hasError())
        return std::nullopt;
    return actions;
}

const QString& fragment() {
    static const QString text = [] {
        QFile file(QStringLiteral(VONDLE_THUNAR_FRAGMENT));
        require(file.open(QIODevice::ReadOnly), "the installed fragment can be read");
        return QString::fromUtf8(file.readAll());
    }();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString user =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<ThunarActionMerge::Result> merged =
        ThunarActionMerge::merge(user, fragment());
    if (!merged)
        return 0;
    const std::optional<QList<Action>> before = actionsOf(user);
    const std::optional<QList<Action>> ours = actionsOf(fragment());
    const std::optional<QList<Action>> after = actionsOf(merged->text);
    require(before.has_value(), "only a well-formed file is merged");
    require(after.has_value(), "the merged file is well-formed");
    require(after->size() == merged->keptActions + ours->size(),
            "the merged file holds the kept actions and ours");
    // An action is certainly the user's own when its id is none of ours or its command cannot
    // name vondle even once quotes and escapes are undone.
    QList<Action> left = *after;
    for (const Action& action : *before) {
        QString command = action.command;
        command.remove(QLatin1Char('\\')).remove(QLatin1Char('"')).remove(QLatin1Char('\''));
        if (action.uniqueId.startsWith(QLatin1String("vondle-")) &&
            command.contains(QLatin1String("vondle")))
            continue;
        require(left.removeOne(action), "no action of the user's is lost");
    }
    const std::optional<ThunarActionMerge::Result> again =
        ThunarActionMerge::merge(merged->text, fragment());
    require(again.has_value() && again->text == merged->text,
            "merging a second time changes nothing");
    return 0;
}
