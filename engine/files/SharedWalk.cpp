#include "engine/files/SharedWalk.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace vondle::SharedWalk {

namespace {

// Walks the tree below one folder of the root; false when the folder could not be read whole.
bool walkFolder(const QByteArray& folder, unsigned share, const Visit& visit,
                const StopFlag& stopped) {
    TreeWalker walker(folder);
    if (!walker.started())
        return false;
    TreeWalker::Item item;
    while (!stopped.load(std::memory_order_relaxed) && walker.next(item))
        visit(share, item);
    return walker.complete();
}

unsigned shareCount(std::size_t folders) {
    const unsigned processors = std::max(1U, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<std::size_t>({folders, processors, maxShares}));
}

// Share k takes folders k, k + shares, k + 2 × shares and so on: a fixed split that does not
// depend on how fast each thread goes.
bool walkShare(const std::vector<QByteArray>& folders, unsigned share, unsigned shares,
               const Visit& visit, const StopFlag& stopped) {
    bool complete = true;
    for (std::size_t i = share; i < folders.size() && !stopped.load(std::memory_order_relaxed);
         i += shares)
        complete = walkFolder(folders[i], share, visit, stopped) && complete;
    return complete;
}

bool walkFolders(const std::vector<QByteArray>& folders, const Visit& visit) {
    const unsigned shares = std::max(1U, shareCount(folders.size()));
    std::vector<char> complete(shares, 1);
    runShares(shares, [&](unsigned share, const StopFlag& stopped) {
        complete[share] = walkShare(folders, share, shares, visit, stopped);
    });
    return std::all_of(complete.begin(), complete.end(), [](char done) { return done != 0; });
}

} // namespace

void runShares(unsigned shares, const Share& work) {
    Q_ASSERT(shares >= 1);
    StopFlag stopped{false};
    std::vector<std::exception_ptr> errors(shares);
    const auto run = [&](unsigned share) {
        try {
            work(share, stopped);
        } catch (...) {
            errors[share] = std::current_exception();
            stopped.store(true, std::memory_order_relaxed);
        }
    };
    {
        std::vector<std::jthread> threads;
        for (unsigned share = 1; share < shares; ++share)
            threads.emplace_back(run, share);
        run(0);
    }
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
}

Outcome walk(const QString& root, const Visit& visit) {
    Outcome outcome;
    // Kept in the file system's encoding: a name that is not UTF-8 would not survive a round
    // trip through QString.
    std::vector<QByteArray> folders;
    {
        TreeWalker walker(root, TreeWalker::Reach::Children);
        if (!walker.started())
            return outcome;
        outcome.started = true;
        TreeWalker::Item item;
        while (walker.next(item)) {
            visit(0, item);
            if (S_ISDIR(item.status->st_mode))
                folders.push_back(item.localPath.toByteArray());
        }
        outcome.complete = walker.complete();
    }
    outcome.complete = walkFolders(folders, visit) && outcome.complete;
    return outcome;
}

} // namespace vondle::SharedWalk
