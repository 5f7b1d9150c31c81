#include "engine/unpack/SparseExpander.h"

#include "engine/EngineError.h"
#include "engine/EngineMessages.h"
#include "engine/files/FileError.h"
#include "engine/files/UniqueFd.h"
#include "engine/listing/ListingParser.h"

#include <QByteArrayList>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vondle {

namespace {

// Where a path leads below the root: its folders and its own name, without "." and empty pieces,
// which the compressor drops when it writes.
struct Place {
    QByteArrayList folders;
    QByteArray name;

    bool operator==(const Place&) const = default;
    QByteArray path() const { return (folders + QByteArrayList{name}).join('/'); }
};

// What the checks found for one member; the descriptors stay open while it is expanded.
struct Located {
    Place stored;
    Place real;
    UniqueFd storedFolder;
    UniqueFd condensed;
    struct stat condensedStatus {};
    UniqueFd realFolder;
};

[[noreturn]] void unsupported(const SparseMember& member) {
    const QByteArrayList pieces = member.realPath.split('/');
    QByteArrayList kept;
    std::copy_if(pieces.cbegin(), pieces.cend(), std::back_inserter(kept),
                 [](const QByteArray& piece) { return !piece.isEmpty() && piece != "."; });
    throw EngineError::invalidInput(
        EngineMessages::sparseFileUnsupported(QString::fromUtf8(kept.join('/'))));
}

std::optional<Place> placeOf(const QByteArray& path) {
    if (!ListingParser::isSafe(path))
        return std::nullopt;
    Place place;
    for (const QByteArray& piece : path.split('/')) {
        if (!piece.isEmpty() && piece != ".")
            place.folders.append(piece);
    }
    if (place.folders.isEmpty())
        return std::nullopt;
    place.name = place.folders.takeLast();
    return place;
}

// The folder below `root` that `pieces` name, or nothing when one is missing or not a folder.
UniqueFd openFolder(int root, const QByteArrayList& pieces) {
    UniqueFd current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    for (const QByteArray& piece : pieces) {
        if (!current)
            return {};
        current = UniqueFd(::openat(current.get(), piece.constData(),
                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return current;
}

bool exists(int folder, const QByteArray& name) {
    struct stat status {};
    return ::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 ||
           errno != ENOENT;
}

Located locate(int top, const SparseMember& member) {
    Located found;
    std::optional<Place> stored = placeOf(member.storedPath);
    std::optional<Place> real = placeOf(member.realPath);
    if (!stored || !real)
        unsupported(member);
    found.stored = std::move(*stored);
    found.real = std::move(*real);
    found.storedFolder = openFolder(top, found.stored.folders);
    if (!found.storedFolder)
        unsupported(member);
    // Not blocking: a pipe in its place is not a file, and is not waited on.
    found.condensed = UniqueFd(::openat(found.storedFolder.get(), found.stored.name.constData(),
                                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!found.condensed || ::fstat(found.condensed.get(), &found.condensedStatus) != 0 ||
        !S_ISREG(found.condensedStatus.st_mode) ||
        found.condensedStatus.st_size != member.storedSize)
        unsupported(member);
    found.realFolder = openFolder(top, found.real.folders);
    if (!found.realFolder ||
        (found.real != found.stored && exists(found.realFolder.get(), found.real.name)))
        unsupported(member);
    return found;
}

// A file being written under a hidden name in `folder`, removed unless it was put in place.
class Draft {
public:
    Draft(int folder, const QString& shownPath)
        : m_folder(folder) {
        for (int attempt = 1;; ++attempt) {
            m_name = ".vondle-sparse-" + QByteArray::number(attempt);
            m_fd = UniqueFd(::openat(folder, m_name.constData(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (m_fd)
                return;
            if (errno != EEXIST)
                throwFileError("create", shownPath);
        }
    }
    Draft(const Draft&) = delete;
    Draft& operator=(const Draft&) = delete;
    ~Draft() {
        if (!m_placed)
            ::unlinkat(m_folder, m_name.constData(), 0);
    }

    int fd() const { return m_fd.get(); }
    // False when `name` is taken; the draft stays a draft.
    bool place(const QByteArray& name, const QString& shownPath) {
        if (::renameat2(m_folder, m_name.constData(), m_folder, name.constData(),
                        RENAME_NOREPLACE) == 0) {
            m_placed = true;
            return true;
        }
        if (errno == EEXIST)
            return false;
        throwFileError("rename", shownPath);
    }

private:
    const int m_folder;
    QByteArray m_name;
    UniqueFd m_fd;
    bool m_placed = false;
};

// Copies through a buffer, where the volume's kernel copy does not serve; false when the source
// ends first.
bool copyThroughBuffer(int from, off_t fromAt, int to, off_t toAt, qint64 length,
                       const QString& shown) {
    std::vector<char> buffer(static_cast<std::size_t>(std::min<qint64>(length, 1 << 20)));
    while (length > 0) {
        const auto wanted =
            static_cast<std::size_t>(std::min<qint64>(length, qint64(buffer.size())));
        const ssize_t got = ::pread(from, buffer.data(), wanted, fromAt);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwFileError("read", shown);
        if (got == 0)
            return false;
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = ::pwrite(to, buffer.data() + done,
                                             static_cast<std::size_t>(got - done), toAt + done);
            if (written < 0 && errno != EINTR)
                throwFileError("write", shown);
            done += std::max<ssize_t>(written, 0);
        }
        fromAt += got;
        toAt += got;
        length -= got;
    }
    return true;
}

// Copies `length` bytes the kernel's way, which clones them on volumes that can; false when the
// source ends first.
bool copyRange(int from, off_t fromAt, int to, off_t toAt, qint64 length, const QString& shown) {
    while (length > 0) {
        const auto chunk = static_cast<std::size_t>(std::min<qint64>(length, 1 << 30));
        const ssize_t copied = ::copy_file_range(from, &fromAt, to, &toAt, chunk, 0);
        if (copied > 0) {
            length -= copied;
            continue;
        }
        if (copied == 0)
            return false;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
            return copyThroughBuffer(from, fromAt, to, toAt, length, shown);
        throwFileError("write", shown);
    }
    return true;
}

void writeRealFile(const Located& found, const SparseMember& member, const Draft& draft,
                   const QString& shown) {
    qint64 from = member.dataOffset;
    for (const SparseMember::Segment& segment : member.segments) {
        if (!copyRange(found.condensed.get(), from, draft.fd(), segment.offset, segment.length,
                       shown))
            unsupported(member);
        from += segment.length;
    }
    const struct timespec times[2] = {found.condensedStatus.st_atim, found.condensedStatus.st_mtim};
    if (::ftruncate(draft.fd(), member.realSize) != 0 ||
        ::fchmod(draft.fd(), found.condensedStatus.st_mode & 07777) != 0 ||
        ::futimens(draft.fd(), times) != 0)
        throwFileError("write", shown);
}

// Removes the condensed file, once sure the name still holds the file that was read.
void removeCondensed(const Located& found, const QString& shown) {
    struct stat now {};
    if (::fstatat(found.storedFolder.get(), found.stored.name.constData(), &now,
                  AT_SYMLINK_NOFOLLOW) != 0 ||
        now.st_dev != found.condensedStatus.st_dev || now.st_ino != found.condensedStatus.st_ino)
        throw EngineError::failed(EngineMessages::cannotVerifyUnpacked());
    if (::unlinkat(found.storedFolder.get(), found.stored.name.constData(), 0) != 0)
        throwFileError("remove", shown);
}

// GNU tar names the folder of a condensed file "GNUSparseFile." and its process number; it
// existed only for the condensed files, so it goes once the last of them has.
void removeSparseFolder(int top, const Place& stored, const QString& shown) {
    if (stored.folders.isEmpty() || !stored.folders.last().startsWith("GNUSparseFile."))
        return;
    const UniqueFd parent = openFolder(top, stored.folders.first(stored.folders.size() - 1));
    if (!parent)
        return;
    if (::unlinkat(parent.get(), stored.folders.last().constData(), AT_REMOVEDIR) != 0 &&
        errno != ENOTEMPTY && errno != EEXIST)
        throwFileError("remove", shown);
}

void expandOne(int top, const QByteArray& rootBytes, const SparseMember& member) {
    const Located found = locate(top, member);
    const QString shown = QFile::decodeName(rootBytes + '/' + found.real.path());
    Draft draft(found.realFolder.get(), shown);
    writeRealFile(found, member, draft, shown);
    // In place of the condensed file when the member keeps its name (0.0), beside it otherwise.
    const bool samePlace = found.real == found.stored;
    if (samePlace)
        removeCondensed(found, shown);
    if (!draft.place(found.real.name, shown))
        unsupported(member);
    if (samePlace)
        return;
    removeCondensed(found, shown);
    removeSparseFolder(top, found.stored, shown);
}

} // namespace

void SparseExpander::expand(const QString& root, const QList<SparseMember>& members,
                            const CancellationPoll& poll) {
    if (members.isEmpty())
        return;
    const QByteArray rootBytes = QFile::encodeName(root);
    const UniqueFd top(
        ::open(rootBytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!top)
        throwFileError("open", root);
    QSet<QByteArray> realPaths;
    for (const SparseMember& member : members) {
        poll();
        const Located found = locate(top.get(), member);
        if (realPaths.contains(found.real.path()))
            unsupported(member);
        realPaths.insert(found.real.path());
    }
    for (const SparseMember& member : members) {
        poll();
        expandOne(top.get(), rootBytes, member);
    }
}

} // namespace vondle
