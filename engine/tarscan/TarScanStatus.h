#pragma once

// How the TAR scanner (vondle-tarscan) ends, in either of its modes. A signal ends it as it ends
// any program: a reader that went away ends it with SIGPIPE.
namespace vondle::TarScanStatus {

// Scanning, the stream was read to its end or to its end-of-archive blocks, and every line was
// written; filtering, the stream was read to its end and all of it but the records written.
constexpr int scanned = 0;
// A cut or malformed header or pax record, or, scanning, a sparse member whose keys or map cannot
// be trusted; standard error tells what and at which byte. What was written before means nothing.
constexpr int damaged = 1;
// The input could not be read; standard error tells "errno=N".
constexpr int readFailed = 2;
// The output could not be written; standard error tells "errno=N".
constexpr int writeFailed = 3;
constexpr int usage = 64;

} // namespace vondle::TarScanStatus
