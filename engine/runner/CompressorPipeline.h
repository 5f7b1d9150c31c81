#pragma once

#include "engine/runner/CompressorCommand.h"
#include "engine/runner/EngineState.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace vondle {

// Two runs of the compressor joined by a pipe: what the first (`source`, e.g. "e -so") writes on
// its standard output, the second (`sink`, e.g. "x -si") reads on its standard input. Each is
// confined as a single run is, below its own writable root, with its own file-size limit; the
// source gets the password on its standard input, the sink's standard input is the stream, so
// the sink's command must carry none. The two form one process group, which the engine's cancel,
// its watchdog and the program's death end together, and the end of either ends the other.
//
// The progress comes from the source's output ("-bsp2"), so it follows the compressed bytes read.
// A failure of the source counts even when the sink accepted what little it received: a killed
// or failing decompressor is never an empty archive. A source that only lost its reader (the sink
// ended first) is judged by the sink.
class CompressorPipeline {
public:
    CompressorPipeline(QString executable, std::shared_ptr<EngineState> state);

    // Blocks until both children have ended and their output is drained, and returns the sink's
    // output. Fails with cancelled when the engine was cancelled or a newer operation began.
    QByteArray runSync(const CompressorCommand& source, const CompressorCommand& sink,
                       const OperationToken& operation) const;

private:
    QString m_executable;
    std::shared_ptr<EngineState> m_state;
};

} // namespace vondle
