#include "engine/unpack/LegacyNameRenamer.h"

#include "engine/EngineError.h"
#include "engine/EngineMessages.h"
#include "engine/files/FileError.h"
#include "engine/files/SharedWalk.h"
#include "engine/files/UniqueFd.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QHash>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace vondle {

namespace {

[[noreturn]] void cannotVerify() {
    throw EngineError::failed(EngineMessages::cannotVerifyUnpacked());
}

struct Move {
    QByteArray stored;
    // One piece, or several joined by slashes when a Windows name's backslashes separate
    // folders.
    QByteArray decoded;
};

// Per folder, named by its stored path below the root ("" for the root itself), the items in
// it whose name changes.
using MovesByFolder = QHash<QByteArray, QList<Move>>;

// A piece of a Windows name with its backslashes as separators.
QByteArray separated(const QByteArray& piece) {
    QByteArrayList parts = piece.split('\\');
    parts.removeAll(QByteArray());
    return parts.join('/');
}

// Every piece of every decoded path whose name changes, under the stored path of its folder:
// folders that the archive only implies by its members' paths need their names too.
MovesByFolder plannedMoves(const ParsedListing& listing) {
    MovesByFolder moves;
    QHash<QByteArray, QByteArray> seen;
    for (const ParsedListing::StoredName& name : listing.storedNames) {
        const bool windows = !name.unconverted.isNull();
        const QByteArray decoded =
            (windows ? name.unconverted : listing.entries.at(name.entry).path).toUtf8();
        const QList<QByteArray> storedPieces = listing.storedBytes(name).toByteArray().split('/');
        const QList<QByteArray> decodedPieces = decoded.split('/');
        // A slash is never part of a multi-byte character in the candidate encodings.
        if (storedPieces.size() != decodedPieces.size())
            cannotVerify();
        QByteArray folder;
        for (qsizetype i = 0; i < storedPieces.size(); ++i) {
            const QByteArray& stored = storedPieces.at(i);
            const QByteArray wanted =
                windows ? separated(decodedPieces.at(i)) : decodedPieces.at(i);
            const QByteArray path = i == 0 ? stored : folder + '/' + stored;
            if (stored != wanted && !wanted.isEmpty()) {
                const auto known = seen.constFind(path);
                // One stored piece always decodes alike; anything else is not the listing's tree.
                if (known != seen.cend() && *known != wanted)
                    cannotVerify();
                if (known == seen.cend()) {
                    seen.insert(path, wanted);
                    moves[folder].append({stored, wanted});
                }
            }
            folder = path;
        }
    }
    return moves;
}

qsizetype depthOf(const QByteArray& folder) {
    return folder.isEmpty() ? 0 : folder.count('/') + 1;
}

// The folder at `stored` below `root`, entered piece by piece without following a link.
UniqueFd openFolder(int root, const QByteArray& stored) {
    UniqueFd current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    if (!current)
        cannotVerify();
    if (stored.isEmpty())
        return current;
    for (const QByteArray& piece : stored.split('/')) {
        if (piece.isEmpty())
            continue;
        UniqueFd next(::openat(current.get(), piece.constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next)
            cannotVerify();
        current = std::move(next);
    }
    return current;
}

bool renameIn(int folder, const QByteArray& from, const QByteArray& to) {
    return ::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0;
}

bool isFolderIn(int folder, const QByteArray& name) {
    struct stat status {};
    return ::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(status.st_mode);
}

UniqueFd openChild(int folder, const QByteArray& name) {
    return UniqueFd(
        ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The folder that holds the last piece of `target` ("a/b/c" → "a/b"), below `folder`, made where
// it is missing; every piece is entered without following a link.
UniqueFd parentOf(int folder, const QByteArray& target, const QString& root) {
    UniqueFd current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    QList<QByteArray> pieces = target.split('/');
    pieces.removeLast();
    for (const QByteArray& piece : std::as_const(pieces)) {
        if (::mkdirat(current.get(), piece.constData(), 0755) != 0 && errno != EEXIST)
            throwFileError("mkdir", root);
        UniqueFd next = openChild(current.get(), piece);
        if (!next)
            cannotVerify();
        current = std::move(next);
    }
    return current;
}

QByteArray lastPiece(const QByteArray& target) {
    return target.mid(target.lastIndexOf('/') + 1);
}

// Moves the item `from` of `folder` to `target` below it, making the folders it names.
bool moveTo(int folder, const QByteArray& from, const QByteArray& target, const QString& root) {
    if (!target.contains('/'))
        return renameIn(folder, from, target);
    const UniqueFd parent = parentOf(folder, target, root);
    return ::renameat2(folder, from.constData(), parent.get(), lastPiece(target).constData(),
                       RENAME_NOREPLACE) == 0;
}

// Moves everything in the folder `from` into the folder `into`, joining folders that both hold,
// and removes `from`: a Windows folder entry "arc\" and the folder "arc" that its members' names
// imply are one folder.
void mergeFolder(int fromParent, const QByteArray& from, int intoParent, const QByteArray& into,
                 const QString& root) {
    const UniqueFd source = openChild(fromParent, from);
    const UniqueFd target = openChild(intoParent, into);
    if (!source || !target)
        cannotVerify();
    QByteArrayList names;
    {
        DIR* listing = ::fdopendir(::fcntl(source.get(), F_DUPFD_CLOEXEC, 0));
        if (!listing)
            cannotVerify();
        while (const dirent* child = ::readdir(listing)) {
            const QByteArray name(child->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(listing);
    }
    for (const QByteArray& name : std::as_const(names)) {
        if (::renameat2(source.get(), name.constData(), target.get(), name.constData(),
                        RENAME_NOREPLACE) == 0)
            continue;
        if (errno != EEXIST || !isFolderIn(source.get(), name) || !isFolderIn(target.get(), name))
            cannotVerify();
        mergeFolder(source.get(), name, target.get(), name, root);
    }
    if (::unlinkat(fromParent, from.constData(), AT_REMOVEDIR) != 0)
        throwFileError("rmdir", root);
}

// A name in `folder` that nothing has, for an item whose decoded name is still taken by another
// item's stored name, which is about to change in turn.
QByteArray parkingName(int folder, const QByteArray& stored, qsizetype& counter) {
    for (;;) {
        const QByteArray name = ".vondle-name-" + QByteArray::number(++counter);
        if (renameIn(folder, stored, name))
            return name;
        if (errno != EEXIST)
            return {};
    }
}

void moveAll(int folder, const QList<Move>& moves, const QString& root, qsizetype& counter) {
    QList<Move> parked;
    for (const Move& move : moves) {
        if (moveTo(folder, move.stored, move.decoded, root))
            continue;
        if (errno == ENOENT)
            cannotVerify();
        if (errno != EEXIST)
            throwFileError("rename", root);
        const QByteArray name = parkingName(folder, move.stored, counter);
        if (name.isEmpty())
            throwFileError("rename", root);
        parked.append({name, move.decoded});
    }
    for (const Move& move : std::as_const(parked)) {
        if (moveTo(folder, move.stored, move.decoded, root))
            continue;
        const int error = errno;
        // Still taken once every stored name here changed: the folder the target already is,
        // or an item the listing did not name.
        const UniqueFd parent = parentOf(folder, move.decoded, root);
        const QByteArray target = lastPiece(move.decoded);
        if (error != EEXIST || !isFolderIn(folder, move.stored) ||
            !isFolderIn(parent.get(), target))
            cannotVerify();
        mergeFolder(folder, move.stored, parent.get(), target, root);
    }
}

// The folders of one depth: [from, to) in `folders`.
struct Level {
    int top = -1;
    const MovesByFolder* moves = nullptr;
    const QList<QByteArray>* folders = nullptr;
    qsizetype from = 0;
    qsizetype to = 0;
};

void moveShare(const Level& level, unsigned share, unsigned shares, const QString& root,
               const CancellationPoll& poll, const SharedWalk::StopFlag& stopped) {
    // Parking names need only be unique within a folder, and no two shares meet in one.
    qsizetype counter = 0;
    for (qsizetype i = level.from + share; i < level.to && !stopped.load(std::memory_order_relaxed);
         i += shares) {
        poll();
        const QByteArray& folder = level.folders->at(i);
        const UniqueFd opened = openFolder(level.top, folder);
        moveAll(opened.get(), level.moves->value(folder), root, counter);
    }
}

// Renames are the kernel's work, a few microseconds each, and folders of one depth are
// independent: with many folders they are shared out over the processors.
void moveLevel(const Level& level, const QString& root, const CancellationPoll& poll) {
    constexpr qsizetype foldersPerShare = 32;
    const unsigned shares = static_cast<unsigned>(
        std::clamp<qsizetype>((level.to - level.from) / foldersPerShare, 1,
                              std::max(1U, std::thread::hardware_concurrency())));
    SharedWalk::runShares(shares, [&](unsigned share, const SharedWalk::StopFlag& stopped) {
        moveShare(level, share, shares, root, poll, stopped);
    });
}

} // namespace

void LegacyNameRenamer::apply(const QString& root, const ParsedListing& listing,
                              const CancellationPoll& poll) {
    if (listing.storedNames.isEmpty())
        return;
    const MovesByFolder moves = plannedMoves(listing);
    QList<QByteArray> folders = moves.keys();
    // Deepest first: a folder's own stored name is still valid while its contents move.
    std::sort(folders.begin(), folders.end(), [](const QByteArray& a, const QByteArray& b) {
        const qsizetype depthA = depthOf(a);
        const qsizetype depthB = depthOf(b);
        return depthA != depthB ? depthA > depthB : a < b;
    });
    const UniqueFd top(::open(QFile::encodeName(root).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!top)
        cannotVerify();
    for (qsizetype from = 0; from < folders.size();) {
        qsizetype to = from + 1;
        while (to < folders.size() && depthOf(folders.at(to)) == depthOf(folders.at(from)))
            ++to;
        moveLevel({top.get(), &moves, &folders, from, to}, root, poll);
        from = to;
    }
}

} // namespace vondle
