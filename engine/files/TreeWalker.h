#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace vondle {

// A streaming deep walk below one folder that never follows symbolic links: every item (hidden
// ones included), each folder before its contents. Items that cannot be examined are skipped; a
// folder that cannot be read is yielded without its contents. The walk of an item that is not a
// folder yields nothing. Each item is examined relative to its open parent folder, so the kernel
// never resolves a full path again: that lookup was most of the cost of a walk. The item's path is
// built in one buffer that the walk reuses, so a walk allocates per folder, not per item.
class TreeWalker {
public:
    // How far below the root the walk goes: every level, or the root's own items only.
    enum class Reach { Tree, Children };

    struct Item {
        // The item's path in the file system's encoding, NUL-terminated; valid until next().
        QByteArrayView localPath;
        const struct stat* status; // the item's own status (links not followed); valid until next()

        QString path() const;
    };

    explicit TreeWalker(const QString& root, Reach reach = Reach::Tree);
    // The same for a root given in the file system's encoding, as an item's localPath.
    explicit TreeWalker(QByteArray localRoot, Reach reach = Reach::Tree);
    ~TreeWalker();
    TreeWalker(const TreeWalker&) = delete;
    TreeWalker& operator=(const TreeWalker&) = delete;

    // False when the walk could not start: the root cannot be examined or is a folder that cannot
    // be read.
    bool started() const { return m_started; }
    // The next item below the root, or false at the end.
    bool next(Item& item);
    // False when a folder the walk met could not be opened for a reason other than missing read
    // permission or having gone (out of descriptors, say). A folder the user may not read, like
    // one that vanished, leaves the walk complete: it is yielded, and a caller that must see
    // every item judges it by its own mode.
    bool complete() const { return m_complete; }

private:
    struct Level {
        DIR* dir;
        qsizetype pathLength; // of the folder's own path at the start of m_path
    };

    void enter(int fd);

    std::vector<Level> m_levels;
    QByteArray m_path;
    struct stat m_status {};
    Reach m_reach;
    bool m_started = false;
    bool m_complete = true;
};

} // namespace vondle
