#pragma once

#include "engine/pack/SourceSnapshot.h"
#include "engine/runner/EngineState.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace vondle::SourceChecks {

// Total logical size of every non-folder item among the inputs and below them;
// "源文件大小异常" when it overflows.
qint64 sourceBytes(const QStringList& inputs, const CancellationPoll& poll);

// The signature of every input and every item below it; "压缩期间源文件发生变化，未发布结果" when
// an input cannot be examined.
SourceSnapshot snapshotSources(const QStringList& inputs, const CancellationPoll& poll);

struct SourceSurvey {
    qint64 totalBytes = 0;
    SourceSnapshot snapshot;
    // Every item seen was a plain file or folder with a name that packs as it stands, and every
    // folder could be walked, so a validation walk of the same trees right after would find
    // nothing to refuse.
    bool allPlain = true;
};

// sourceBytes and snapshotSources in one walk: packing needs both before it starts, and every
// walk of a large tree costs about as much as packing it into a TAR.
SourceSurvey surveySources(const QStringList& inputs, const CancellationPoll& poll);

// Refuses anything but a plain file or folder: links, hard-linked files, pipes and devices.
void rejectLink(const QString& item);
// The same rule for a status already taken without following links (a tree walk's).
void rejectStatus(const struct stat& status);

// Refuses a name that would not come back from the archive as it was packed: one holding a line
// break. `localPath` is in the file system's encoding; only its last component is judged.
void rejectName(QByteArrayView localPath);

// rejectLink and rejectName for the root and, for a folder, every item below it.
void validateSourceTree(const QString& root, const CancellationPoll& poll);

// "输出不能位于待压缩目录内" when the destination is an input folder or lies below one.
void rejectDestinationInsideInputs(const QString& destination, const QStringList& inputs);

} // namespace vondle::SourceChecks
