#pragma once

#include <QString>

#include <chrono>
#include <string_view>

namespace vondle::StaleStages {

// How old a staging folder without a lock file must be before it counts as abandoned. Live
// folders have their lock file within microseconds of being made; the ones without are left by
// runs killed in that moment and by older versions of the program, which made no lock file and
// may still be running one long job while a newer run starts.
inline constexpr std::chrono::seconds unlockedGrace{600};

// Whether a name is a staging folder's: ".varnholt-" and a UUID in canonical upper-case form.
bool isStageName(std::string_view name);

// Removes, directly inside `folder`, the staging folders whose owner is gone: real folders (not
// links) of this user, named as isStageName says, whose lock file can be locked (no live owner
// holds it), or which have no lock file and were last changed more than `grace` ago. Anything
// else, and anything that cannot be examined, is left alone. One scan of the folder; only names
// with the staging prefix are examined further. Returns how many folders it removed; errors are
// ignored.
int sweep(const QString& folder, std::chrono::seconds grace = unlockedGrace);

} // namespace vondle::StaleStages
