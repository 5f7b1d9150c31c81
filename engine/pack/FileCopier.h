#pragma once

#include "engine/runner/EngineState.h"

#include <QString>

namespace vondle::FileCopier {

// Validates the source (a plain file or a folder tree of them) and copies it into `folder` under
// its own name, or the first free "name (n).ext" from 2 upward. Returns the name used.
QString copyInput(const QString& source, const QString& folder, const CancellationPoll& poll);

// Copies one file to a destination that must not exist: a copy-on-write clone where the volume
// allows it, else in 1 MiB chunks; then its permission bits and modification time.
// "无法复制源文件" when the copy cannot start; read and write errors are the platform's.
void copyFile(const QString& source, const QString& destination, const CancellationPoll& poll);

} // namespace vondle::FileCopier
