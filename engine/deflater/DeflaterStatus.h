#pragma once

// How the engine's gzip compressor program (vondle-deflate) ends. A signal ends it as it ends any
// program: a reader that went away ends it with SIGPIPE.
namespace vondle::DeflaterStatus {

constexpr int compressed = 0;
// The input could not be read; standard error tells "errno=N".
constexpr int readFailed = 2;
// The output could not be written; standard error tells "errno=N" (28 for a full disk).
constexpr int writeFailed = 3;
// The compressor's state or a block's buffers could not be had.
constexpr int outOfMemory = 4;
constexpr int usage = 64;

} // namespace vondle::DeflaterStatus
