#pragma once

#include "engine/EngineError.h"
#include "engine/runner/CompressorCommand.h"
#include "engine/runner/EngineState.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace vondle {

class ChildProcess;
class ProgressReporter;

// Two runs of the compressor side by side on the same archive, each reading it itself: a reader
// (a listing) and a writer (an unpacking, confined below its own writable root), so that the
// writer need not wait for the reader's verdict. They form one process group, led by the writer,
// which the engine's cancel, its watchdog and the program's death end together.
//
// The reader's verdict comes first: once it ends, its output goes to the caller's `accept`, and
// a reader that failed, or an `accept` that throws, ends the writer at once; the run then ends
// with that failure, whatever the writer did meanwhile. A writer that failed is waited on until
// the reader has ended, so that a refusal of the reader still counts over the writer's failure.
// The progress comes from the writer's output ("-bsp1"), once the reader's output was accepted.
class CompressorPair {
public:
    // The writer while it runs, for `accept` to hold it to what the reader found.
    class Writer {
    public:
        // Lowers the largest file the writer may write from now on (never raises it).
        void limitFileSize(qint64 bytes);
        // The byte total of the writer's progress from now on.
        void setTotalBytes(qint64 bytes);

    private:
        friend class CompressorPair;
        Writer(ChildProcess& child, ProgressReporter& reporter)
            : m_child(child)
            , m_reporter(reporter) {}

        ChildProcess& m_child;
        ProgressReporter& m_reporter;
    };

    // Told the reader's output once the reader succeeded, while the writer may still run; by
    // throwing it ends the writer, and the run ends with what it threw.
    using Accept = std::function<void(const QByteArray& output, Writer& writer)>;

    // The reader's failure, which ended the writer: thrown as this, so that the caller can tell
    // it from the writer's.
    struct ReaderFailed {
        EngineError error;
    };

    CompressorPair(QString executable, std::shared_ptr<EngineState> state);

    // Blocks until both children have ended and their outputs are drained; returns the writer's
    // output. Fails with cancelled when the engine was cancelled or a newer operation began.
    QByteArray runSync(const CompressorCommand& reader, const CompressorCommand& writer,
                       const OperationToken& operation, const Accept& accept) const;

private:
    QString m_executable;
    std::shared_ptr<EngineState> m_state;
};

} // namespace vondle
