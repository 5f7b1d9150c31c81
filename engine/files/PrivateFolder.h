#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace vondle::PrivateFolder {

// A folder of this user's that nobody else can enter or swap: what else a caller needs of it
// (a short enough path, say) says why not, or nothing when it will do.
using Check = std::function<std::optional<QString>(const QString& folder)>;

struct Located {
    std::optional<QString> folder; // none when no place will do
    // Empty for the usual place; otherwise where the folder went and why, or why there is none.
    QString why;
    QString fallback; // the folder tried in the temporary folder, when it came to that
};

// $XDG_RUNTIME_DIR/NAME (made 0700) when that variable names an absolute folder of this user
// that nobody else can write; else NAME-<uid> in the temporary folder, when that is a folder of
// root or this user that others cannot rename entries in. Either is accepted only as a real
// folder (not a link) of this user with mode 0700 that also passes `check`: whatever someone
// else may have put there first is refused, never adopted.
Located locate(const QString& name, const Check& check = {});

// Makes `folder` (0700) unless it exists and accepts it as locate() does, or says why not.
std::optional<QString> problemWith(const QString& folder);

} // namespace vondle::PrivateFolder
