#pragma once

#include "engine/files/TreeWalker.h"

#include <QString>

#include <atomic>
#include <functional>

// A deep walk below one folder that shares the work among a few threads. A walk of many small
// files is mostly system calls, and those run in parallel on other processors.
namespace vondle::SharedWalk {

// The most threads a walk uses, and so the most shares it reports.
inline constexpr unsigned maxShares = 4;

// Called for every item below the root, with the share that met it (0 to maxShares - 1). Calls
// for one share come from one thread at a time, in that share's walk order; calls for different
// shares may run at once. Share 0 first meets the root's own items, on the calling thread, before
// any other call. A share's items depend only on the tree and the number of processors, so two
// walks of an unchanged tree give each share the same items in the same order.
using Visit = std::function<void(unsigned share, const TreeWalker::Item& item)>;

struct Outcome {
    // The root could be examined and, if it is a folder, read.
    bool started = false;
    // As TreeWalker::complete, for every walk of the shares: false when a folder could not be
    // opened for a reason other than missing read permission or having gone, and also when a
    // folder directly below the root could not be read at all.
    bool complete = true;
};

// Walks below `root` as TreeWalker does, without following links. An exception thrown by `visit`
// ends that share's walk and stops the other shares at their next item; once every thread has
// finished, the exception of the lowest share that threw is passed on.
Outcome walk(const QString& root, const Visit& visit);

// Set once a share threw: the run's outcome is that error, so the other shares need not go on.
using StopFlag = std::atomic<bool>;
using Share = std::function<void(unsigned share, const StopFlag& stopped)>;

// Runs `work` for shares 0 to `shares` - 1 (at least one) at once, share 0 on the calling thread
// and each other on a thread of its own. An exception thrown by one share sets `stopped` for the
// others; once every share has ended, the exception of the lowest share that threw is passed on.
void runShares(unsigned shares, const Share& work);

} // namespace vondle::SharedWalk
