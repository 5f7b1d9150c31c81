#pragma once

#include "engine/EngineError.h"
#include "engine/runner/CompressorCommand.h"
#include "engine/runner/FailureContext.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace vondle {

// What a failed run of the compressor means for the user, recognised from its exit status and
// its output (standard output and error in one stream, progress redraws included), and told in
// one sentence that names only the user's paths. What is not recognised keeps the compressor's
// own last meaningful line.
class CompressorFailure {
public:
    enum class Reason {
        Unknown,
        Damaged,         // damaged, or not an archive of a format the compressor reads
        ArchiveNotFound, // no archive file at the path (gone, or a folder)
        WrongPassword,
        MissingPassword,
        DiskFull,
        SourceChanged, // a source went missing while it was being packed
        FileSystem,    // another platform error on a path: permission, name too long, …
    };

    // `secrets` are masked wherever compressor text reaches the sentence.
    static CompressorFailure classify(const FailureContext& context, int status,
                                      QByteArrayView output, const QStringList& secrets);
    // The error a failed run of `command` ends with: what its status means, when the command
    // tells, else what its output is recognised as, in the terms of its failure context.
    static EngineError errorOf(const CompressorCommand& command, int status, QByteArrayView output);

    Reason reason() const { return m_reason; }
    // The whole sentence for a recognised failure; the compressor's line for an unknown one.
    const QString& text() const { return m_text; }
    // The engine's error for the failure: an unknown one keeps the "压缩器失败：" prefix.
    EngineError error() const;

    // The output as lines the way a terminal would show them: progress that the compressor
    // erased with backspaces is gone, control characters are removed, blank lines dropped.
    // Long output is read at its start and its end only.
    static QStringList screenLines(QByteArrayView output);

private:
    CompressorFailure(Reason reason, QString text)
        : m_reason(reason)
        , m_text(std::move(text)) {}

    Reason m_reason;
    QString m_text;
};

} // namespace vondle
