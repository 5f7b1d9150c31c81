#pragma once

#include "engine/runner/CompressorCommand.h"
#include "engine/runner/EngineState.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace vondle {

// Runs of the compressor joined by pipes: what the first (`source`, e.g. "e -so", or another
// program its command names) writes on its standard output, each sink (one, or two such as
// "l -slt -si" and "x -si") reads whole on its standard input; two sinks, or one whose stream's
// start is to be checked, are fed by a tee in this process that copies nothing itself. Each child
// is confined as a single run is, below its own writable root, with its own file-size limit; the
// source gets the password or its command's descriptor on its standard input, a sink's standard
// input is the stream, so a sink's command must carry neither. A sink whose command gives its
// standard output a descriptor (the file it makes) writes there and tells its messages on
// standard error; the source's standard output is always the stream. The children form one process
// group, which the engine's cancel, its watchdog and the program's death end together, and the
// failure of any ends the others.
//
// The progress comes from the source's output (percent lines, as "-bsp2" makes the compressor
// print them), so it follows the compressed bytes read. A failure of the source counts even when
// the sinks accepted what little they received: a killed or failing decompressor is never an
// empty archive. A source that only lost its readers (the sinks ended first) is judged by them.
class CompressorPipeline {
public:
    // What the caller makes of the sinks' ends.
    struct SinkJudge {
        using Accept = std::function<void(qsizetype sink, const QByteArray& output)>;
        using Blame = std::function<void(qsizetype sink, int status, QByteArrayView output)>;
        // Told the output of a sink that succeeded, while the others may still run; by throwing
        // it ends them all, and the run ends with what it threw.
        Accept accept;
        // Told which sink failed the run, its status and its output, when the source did not,
        // or `streamRefused` when `head` refused the stream; it may throw an error of its own in
        // place of the one the compressor's output tells.
        Blame blame;
        // Shown the stream's first bytes (see StreamTee) before any sink gets them; false
        // refuses the stream.
        std::function<bool(QByteArrayView head)> head;
    };
    static constexpr qsizetype streamRefused = -1;

    CompressorPipeline(QString executable, std::shared_ptr<EngineState> state);

    // Blocks until every child has ended and its output is drained, and returns the sinks'
    // outputs in order. Fails with cancelled when the engine was cancelled or a newer operation
    // began. One or two sinks.
    QList<QByteArray> runSync(const CompressorCommand& source,
                              const QList<CompressorCommand>& sinks,
                              const OperationToken& operation, const SinkJudge& judge = {}) const;

private:
    QString m_executable;
    std::shared_ptr<EngineState> m_state;
};

} // namespace vondle
