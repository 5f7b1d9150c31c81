#pragma once

#include "engine/files/TreeWalker.h"

#include <QString>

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

} // namespace vondle::SharedWalk
