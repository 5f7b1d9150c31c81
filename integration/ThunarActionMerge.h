#pragma once

#include <QString>

#include <optional>

namespace vondle {

// Merges vondle's Thunar custom actions into a user's uca.xml. An action is vondle's by its
// <unique-id>; every other action, comment and byte of the user's file stays as it was. Ours are
// removed wherever they stand and appended before </actions>, so merging twice changes nothing.
class ThunarActionMerge final {
public:
    struct Result {
        QString text;
        // The user's actions that were kept: those whose unique-id is not one of ours.
        qsizetype keptActions = 0;
    };

    ThunarActionMerge() = delete;

    // Absent when either text is not a well-formed <actions> document, or the fragment has an
    // action without a unique-id: then nothing may be written.
    static std::optional<Result> merge(const QString& userText, const QString& fragmentText);

    // The file written for a user who has no uca.xml yet.
    static QString emptyDocument();
};

} // namespace vondle
