#pragma once

#include "engine/NameCollision.h"

#include <QString>

namespace vondle::Publication {

// Each of these moves a finished result out of its staging folder in one rename that never
// replaces anything, and returns where it went. When the name is taken: with Refuse,
// "目标已存在，不会覆盖"; with Renumber, the next name of the numbering that sequential runs use,
// as often as runs racing for the same names take them first (within a bound). Any other failure
// is the platform's error naming the user's destination, never the staging path.

// One archive file. `extension` is the format's ("tar.gz"), so that numbers go before the whole
// of it ("pkg (2).tar.gz").
QString publishArchive(const QString& staged, const QString& destination, const QString& extension,
                       NameCollision collision);

// The folder of volumes of a split archive `destination`: published beside it under the
// archive's name without its extension. Renumbered, the volumes are renamed along
// ("pkg (2)/pkg (2).7z.001"), and the numbers skip those of an archive file of that name too.
QString publishVolumes(const QString& staged, const QString& destination, const QString& extension,
                       NameCollision collision);

// A folder, numbered at its end ("x.part1 已解压 (2)").
QString publishFolder(const QString& staged, const QString& destination, NameCollision collision);

} // namespace vondle::Publication
