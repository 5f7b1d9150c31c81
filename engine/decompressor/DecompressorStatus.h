#pragma once

// How the engine's decoder program (vondle-decompress) ends. A signal ends it as it ends any
// program: a reader that went away ends it with SIGPIPE.
namespace vondle::DecompressorStatus {

constexpr int decompressed = 0;
// Neither gzip nor lzip, a damaged or cut member, or anything after the last member (zeros too).
constexpr int damaged = 1;
// The input could not be read; standard error tells "errno=N".
constexpr int readFailed = 2;
// The output could not be written; standard error tells "errno=N".
constexpr int writeFailed = 3;
// An lzip member asks for a larger dictionary than could be had: no judgement of the input.
constexpr int outOfMemory = 4;
constexpr int usage = 64;

} // namespace vondle::DecompressorStatus
