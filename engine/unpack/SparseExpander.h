#pragma once

#include "engine/listing/SparseMember.h"
#include "engine/runner/EngineState.h"

#include <QList>
#include <QString>

namespace vondle {

// Turns the condensed files that the compressor wrote for sparse members into the files
// themselves, inside an unpacked tree that is not yet checked or published. Every folder is
// entered from the root without following links, and nothing is ever replaced: a real file is
// written beside, under a hidden name, and renamed into place only where nothing is.
class SparseExpander {
public:
    // First checks every member, then expands them one by one: the real file gets the segments
    // at their offsets, holes between them, the real size and the condensed file's permissions
    // and times; the condensed file goes, and so does its "GNUSparseFile.N" folder once empty.
    // Throws "不支持稀疏文件：" and the real path when a member cannot be expanded (its condensed
    // file missing or not of its stored size, its real path unsafe, in no folder or taken), with
    // nothing written yet when the check finds it; the platform's error when writing fails.
    static void expand(const QString& root, const QList<SparseMember>& members,
                       const CancellationPoll& poll);
};

} // namespace vondle
