#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vondle {

// Merges vondle's Thunar custom actions into a user's uca.xml. An action is vondle's when its
// <unique-id> is one of ours (or one of ours with a number, see below) and its <command> runs
// vondle; every other action, comment and byte of the user's file stays as it was. Ours are
// removed wherever they stand and appended before </actions>, so merging twice changes nothing.
// A user's action that holds one of our ids is the user's and is kept; ours then takes the id
// with the first free number ("vondle-compress-2").
class ThunarActionMerge final {
public:
    struct Renamed {
        QString id;    // ours, held by an action of the user's
        QString given; // what ours took instead
    };
    struct Result {
        QString text;
        // The user's actions that were kept: every action that is not ours.
        qsizetype keptActions = 0;
        QList<Renamed> renamed;
    };

    ThunarActionMerge() = delete;

    // Absent when either text is not a well-formed <actions> document, or the fragment has an
    // action without a unique-id: then nothing may be written.
    static std::optional<Result> merge(const QString& userText, const QString& fragmentText);

    // The file written for a user who has no uca.xml yet.
    static QString emptyDocument();
};

} // namespace vondle
