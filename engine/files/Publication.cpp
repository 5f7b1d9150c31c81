/*
 * Moves a staged result to its final name without ever overwriting anything. Each public function
 * builds a Numbering that says how to name attempt k, whether k is visibly taken, and what to do
 * to the staged item before trying k. It hands that Numbering to publish, which either tries only
 * k = 1 or walks k upward until a no-replace rename succeeds. ArchiveName splits archive names so
 * that numbers go before the whole format extension. renameVolumes keeps the volumes of a split
 * archive named after the name being tried.
 */
#include "engine/files/Publication.h"

#include "engine/EngineError.h"
#include "engine/EngineMessages.h"
#include "engine/files/FileError.h"
#include "engine/files/OutputNaming.h"
#include "engine/files/PathTools.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <stdio.h>

namespace vondle::Publication {

namespace {

// How often in a row other runs may take the name about to be used before this one gives up.
constexpr int racesAllowed = 100;

[[noreturn]] void refuseTaken() {
    throw EngineError::invalidInput(EngineMessages::targetExists());
}

bool renameNoReplace(const QString& from, const QString& to) {
    return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                       QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0;
}

// False when something is at `to` already.
bool moveIfFree(const QString& from, const QString& to) {
    // errno is read straight after the failed rename. EEXIST means something holds the name and
    // counts as a collision, not an error; any other failure is thrown naming the target.
    if (renameNoReplace(from, to))
        return true;
    if (errno == EEXIST)
        return false;
    throwFileError("rename", to);
}

// The names one result may be published under, k = 1 being the one asked for.
struct Numbering {
    std::function<QString(int)> location;
    // Whether the numbering passes over k, as OutputNaming's would, without trying it.
    std::function<bool(int)> taken;
    // Readies the staged result for publication as k.
    std::function<void(int)> prepare = [](int) {
    };
};

QString publish(const QString& staged, const Numbering& numbering, NameCollision collision) {
    // With Refuse, only the requested name is tried, and a taken name ends in targetExists instead
    // of a number.
    if (collision == NameCollision::Refuse) {
        numbering.prepare(1);
        if (!moveIfFree(staged, numbering.location(1)))
            refuseTaken();
        return numbering.location(1);
    }
    // Only renames that hit a name taken() had just seen as free count as lost races. Names
    // already seen as taken are skipped without counting, so many existing numbered copies never
    // cause a refusal on their own.
    int lost = 0;
    for (int k = 1;; ++k) {
        if (numbering.taken(k))
            continue;
        // prepare runs before every attempt, including attempts later lost to a race, so any state
        // it keeps must follow each k tried.
        numbering.prepare(k);
        const QString location = numbering.location(k);
        if (moveIfFree(staged, location))
            return location;
        if (++lost == racesAllowed)
            refuseTaken();
    }
}

// An archive's location split for numbering: "pkg (2).tar.gz", not "pkg.tar (2).gz".
struct ArchiveName {
    QString destination;
    QString parent;
    QString stem;
    QString suffix;

    ArchiveName(const QString& path, const QString& extension)
        : destination(path)
        , parent(PathTools::parentPath(path)) {
        const QString name = PathTools::lastComponent(path);
        // Asking archiveStem first keeps a multi-part extension whole. When the stem differs from
        // the name, the suffix is what follows the stem and its dot: a stem "pkg" of "pkg.tar.gz"
        // leaves the suffix "tar.gz".
        stem = OutputNaming::archiveStem(name, extension);
        if (stem != name) {
            suffix = name.mid(stem.size() + 1);
            return;
        }
        // Otherwise the split falls back to the last dot, so "notes.zip" gives "notes" and "zip".
        stem = PathTools::pathStem(path);
        suffix = PathTools::pathExtension(path);
    }

    QString at(int k) const {
        // k = 1 returns the destination exactly as given, so an unnumbered publish never rebuilds
        // the path.
        return k == 1 ? destination : OutputNaming::numberedArchiveURL(parent, stem, suffix, k);
    }
};

// Gives the volumes in `folder` ("pkg.7z.001", …) the name of another archive.
void renameVolumes(const QString& folder, const QString& from, const QString& to,
                   const QString& destination) {
    // At k = 1 the wanted name is the destination's own name, so nothing needs to move.
    if (from == to)
        return;
    const QString prefix = from + QLatin1Char('.');
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Only the archive's own name, or names that go on with a dot, match: "pkg.7z.001" matches
        // "pkg.7z", but "pkg.7zip" does not.
        if (name != from && !name.startsWith(prefix))
            continue;
        // Keeps the tail: with from "pkg.7z" and to "pkg (2).7z", "pkg.7z.001" becomes "pkg
        // (2).7z.001".
        const QString renamed = to + name.mid(from.size());
        // A failure names the published folder, not the staging path.
        if (!renameNoReplace(PathTools::join(folder, name), PathTools::join(folder, renamed)))
            throwFileError("rename", destination);
    }
}

} // namespace

QString publishArchive(const QString& staged, const QString& destination, const QString& extension,
                       NameCollision collision) {
    const ArchiveName archive(destination, extension);
    Numbering numbering;
    numbering.location = [&](int k) {
        return archive.at(k);
    };
    numbering.taken = [&](int k) {
        return PathTools::itemExists(archive.at(k));
    };
    return publish(staged, numbering, collision);
}

QString publishVolumes(const QString& staged, const QString& destination, const QString& extension,
                       NameCollision collision) {
    const ArchiveName archive(destination, extension);
    // The volume folder sits beside the archive under its stem, so "/out/pkg.7z" publishes as
    // "/out/pkg".
    const QString folder = PathTools::join(archive.parent, PathTools::pathStem(destination));
    QString volumeName = PathTools::lastComponent(destination);
    Numbering numbering;
    numbering.location = [&](int k) {
        return OutputNaming::numberedFolderURL(folder, k);
    };
    numbering.taken = [&](int k) {
        // A number is skipped when either the folder or an archive file with that number exists,
        // so the two numberings stay in step.
        return PathTools::itemExists(archive.at(k)) ||
               PathTools::itemExists(OutputNaming::numberedFolderURL(folder, k));
    };
    numbering.prepare = [&](int k) {
        const QString wanted = PathTools::lastComponent(archive.at(k));
        renameVolumes(staged, volumeName, wanted, numbering.location(k));
        // Recorded after the renames, so the next attempt starts from the names the volumes now
        // carry.
        volumeName = wanted;
    };
    return publish(staged, numbering, collision);
}

QString publishFolder(const QString& staged, const QString& destination, NameCollision collision) {
    Numbering numbering;
    numbering.location = [&](int k) {
        return OutputNaming::numberedFolderURL(destination, k);
    };
    numbering.taken = [&](int k) {
        // numbering is captured by reference, so taken reuses the location lambda set just above.
        return PathTools::itemExists(numbering.location(k));
    };
    return publish(staged, numbering, collision);
}

} // namespace vondle::Publication
