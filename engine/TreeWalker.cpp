/*
 * Walks a folder tree depth first without following links, keeping a stack of open directory
 * streams, one per level, and yielding each item with its status. It records whether the walk
 * could start and whether every folder it met could be opened, so callers can tell a full walk
 * from a partial one.
 */
#include "TreeWalker.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace vondle {

namespace {

// O_NOFOLLOW makes the open fail on a link, and O_DIRECTORY makes it fail on anything that is not
// a folder.
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

TreeWalker::TreeWalker(const QString& root) {
    const QByteArray path = QFile::encodeName(root);
    struct stat status;
    if (::lstat(path.constData(), &status) != 0)
        return;
    if (!S_ISDIR(status.st_mode)) {
        m_started = true; // a walk of a non-folder yields nothing
        return;
    }
    const int fd = ::open(path.constData(), folderFlags);
    if (fd < 0)
        return;
    m_started = true;
    // A trailing slash is dropped so joined child paths have a single separator: "/a/" gives
    // children like "/a/x", and "/" gives "/x".
    enter(fd, path.endsWith('/') ? path.chopped(1) : path);
}

TreeWalker::~TreeWalker() {
    // Levels still open when the walk stops early are closed here, and closedir also closes their
    // descriptors.
    for (const Level& level : m_levels)
        ::closedir(level.dir);
}

void TreeWalker::enter(int fd, QByteArray path) {
    // On success the DIR stream takes over fd; on failure fd is closed here and the walk is marked
    // incomplete.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        m_complete = false;
        return;
    }
    m_levels.push_back({dir, std::move(path)});
}

bool TreeWalker::next(Item& item) {
    while (!m_levels.empty()) {
        Level& level = m_levels.back();
        const dirent* entry = ::readdir(level.dir);
        // A finished folder is closed and popped, and reading resumes in its parent.
        if (!entry) {
            ::closedir(level.dir);
            m_levels.pop_back();
            continue;
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const int parent = ::dirfd(level.dir);
        if (::fstatat(parent, entry->d_name, &m_status, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone or not examinable
        QByteArray path = level.path;
        path.reserve(path.size() + 1 + static_cast<qsizetype>(name.size()));
        path.append('/').append(name.data(), static_cast<qsizetype>(name.size()));
        item.path = QFile::decodeName(path);
        // The status points at this walker's own buffer, so the next call overwrites it.
        item.status = &m_status;
        if (S_ISDIR(m_status.st_mode)) {
            // Opened relative to the parent and without following links, so a folder swapped for
            // a link between the two calls is never entered.
            const int fd = ::openat(parent, entry->d_name, folderFlags);
            // A folder that is unreadable or gone is skipped without marking the walk incomplete;
            // any other open failure does mark it.
            if (fd >= 0)
                enter(fd, std::move(path));
            else if (errno != EACCES && errno != ENOENT)
                m_complete = false;
        }
        // A folder is returned before its children, because its level has just been pushed and is
        // read on the next call.
        return true;
    }
    return false;
}

} // namespace vondle
