/*
 * Walks a folder tree depth-first without following links, keeping a stack of open directory
 * streams. next() reads from the top stream, closes and pops it when it runs out, and pushes a
 * folder's stream as soon as that folder is yielded, so each folder comes before its contents. One
 * shared path buffer and one status record are overwritten for every item.
 */
#include "engine/files/TreeWalker.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vondle {

namespace {

// O_DIRECTORY makes the open fail on anything but a folder, and O_NOFOLLOW makes it fail on a link
// instead of following it.
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

} // namespace

QString TreeWalker::Item::path() const {
    return QFile::decodeName(localPath.toByteArray());
}

TreeWalker::TreeWalker(const QString& root, Reach reach)
    : TreeWalker(QFile::encodeName(root), reach) {}

TreeWalker::TreeWalker(QByteArray localRoot, Reach reach)
    : m_reach(reach) {
    const QByteArray path = std::move(localRoot);
    struct stat status;
    // A root that cannot be examined leaves started() false. A non-folder root counts as started
    // but has no levels, so next() returns false at once.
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
    // The trailing slash is dropped so that appending '/' and a name never doubles it. A root of
    // "/" becomes empty, which gives items such as "/etc".
    m_path = path.endsWith('/') ? path.chopped(1) : path;
    m_path.reserve(4096);
    enter(fd);
}

TreeWalker::~TreeWalker() {
    for (const Level& level : m_levels)
        ::closedir(level.dir);
}

void TreeWalker::enter(int fd) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        m_complete = false;
        return;
    }
    // pathLength is the length of this folder's own path, so each of its items is built by
    // truncating the buffer back to it.
    m_levels.push_back({dir, m_path.size()});
}

bool TreeWalker::next(Item& item) {
    while (!m_levels.empty()) {
        const Level& level = m_levels.back();
        const dirent* entry = ::readdir(level.dir);
        if (!entry) {
            ::closedir(level.dir);
            m_levels.pop_back();
            continue;
        }
        if (isDotOrDotDot(entry->d_name))
            continue;
        const int parent = ::dirfd(level.dir);
        if (::fstatat(parent, entry->d_name, &m_status, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone or not examinable
        // Truncating drops the previous item's name, and that of any deeper folder, before the new
        // name is appended.
        m_path.truncate(level.pathLength);
        m_path.append('/').append(entry->d_name,
                                  static_cast<qsizetype>(std::strlen(entry->d_name)));
        item.localPath = m_path;
        item.status = &m_status;
        if (S_ISDIR(m_status.st_mode) && m_reach == Reach::Tree) {
            // Opened relative to the parent and without following links, so a folder swapped for
            // a link between the two calls is never entered.
            const int fd = ::openat(parent, entry->d_name, folderFlags);
            if (fd >= 0)
                enter(fd);
            else if (errno != EACCES && errno != ENOENT)
                m_complete = false;
        }
        return true;
    }
    return false;
}

} // namespace vondle
