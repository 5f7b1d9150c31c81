/*
 * Sums the sizes of regular files for a list of paths, either directly through measure or through
 * measureLater. measureLater runs measure on a worker at lowered priority, and resumes on the
 * poster's thread with the total. It then checks the stop token a second time before handing the
 * total to apply.
 */
#include "SizeMeasure.h"

#include "engine/files/TreeWalker.h"

#include <QFile>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vondle::SizeMeasure {

namespace {

void lowerThreadPriority() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
}

} // namespace

Task measureLater(UiPoster poster, QStringList paths, std::stop_token stop,
                  std::function<void(qint64)> apply) {
    auto measuring = onWorker(poster, [paths, stop] {
        lowerThreadPriority();
        return measure(paths, stop);
    });
    const qint64 total = co_await measuring;
    // The second check drops a total whose selection was superseded while the worker ran, even
    // though the walk itself finished.
    if (!stop.stop_requested())
        apply(total);
}

qint64 measure(const QStringList& paths, std::stop_token stop) {
    qint64 total = 0;
    for (const QString& path : paths) {
        if (stop.stop_requested())
            return total;
        struct stat status;
        const bool known = ::lstat(QFile::encodeName(path).constData(), &status) == 0;
        if (known && S_ISLNK(status.st_mode))
            continue;
        // An item lstat cannot read falls through to fileSize, which also returns 0 for it; any
        // non-folder adds its own size.
        if (!known || !S_ISDIR(status.st_mode)) {
            total += fileSize(path);
            continue;
        }
        TreeWalker walker(path);
        TreeWalker::Item item;
        while (walker.next(item)) {
            if (stop.stop_requested())
                return total;
            // Only regular files count, so links, folders and special files met during the walk
            // add nothing.
            if (S_ISREG(item.status->st_mode))
                total += static_cast<qint64>(item.status->st_size);
        }
    }
    return total;
}

qint64 fileSize(const QString& path) {
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || S_ISDIR(status.st_mode))
        return 0;
    return static_cast<qint64>(status.st_size);
}

} // namespace vondle::SizeMeasure
