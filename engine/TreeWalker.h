#pragma once

#include <QString>

#include <fts.h>
#include <sys/stat.h>

namespace vondle {

// A streaming deep walk below one folder that never follows symbolic links: every item (hidden
// ones included), each folder before its contents. Items that cannot be examined are skipped; a
// folder that cannot be read is yielded without its contents. The walk of an item that is not a
// folder yields nothing.
class TreeWalker {
public:
    struct Item {
        QString path;
        const struct stat* status; // the item's own status (links not followed); valid until next()
    };

    explicit TreeWalker(const QString& root);
    ~TreeWalker();
    TreeWalker(const TreeWalker&) = delete;
    TreeWalker& operator=(const TreeWalker&) = delete;

    // False when the walk could not start: the root cannot be examined or is a folder that cannot
    // be read.
    bool started() const { return m_started; }
    // The next item below the root, or false at the end.
    bool next(Item& item);

private:
    FTS* m_fts = nullptr;
    bool m_started = false;
};

} // namespace vondle
