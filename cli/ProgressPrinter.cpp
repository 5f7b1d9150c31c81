/*
 * Writes progress to standard error under one mutex, so reports from worker threads and finish
 * never interleave; a terminal gets one overwritten line, anything else one line per phase.
 */
#include "ProgressPrinter.h"

#include "records/ProgressTexts.h"

#include <cstdio>
#include <unistd.h>

namespace vondle {

namespace {

void writeError(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    // Flushed after each write so a redraw appears even though it ends without a newline.
    std::fflush(stderr);
}

QString progressLine(const ArchiveProgress& progress) {
    QString line = progress.phase;
    if (!progress.fraction)
        return line;
    // E.g. a fraction of 0.456 shows as " 46%".
    line += QStringLiteral(" %1%").arg(qRound(*progress.fraction * 100));
    // A finished job has nothing left to estimate and no rate of its own: "计算中" would promise
    // figures that never come.
    if (*progress.fraction >= 1.0)
        return line;
    line += QStringLiteral(" · ") + ProgressTexts::speedText(progress);
    line += QStringLiteral(" · 剩余 ") + ProgressTexts::remainingText(progress);
    return line;
}

} // namespace

ProgressPrinter::ProgressPrinter()
    : m_terminal(::isatty(STDERR_FILENO) == 1) {}

void ProgressPrinter::report(const ArchiveProgress& progress) {
    std::lock_guard guard(m_mutex);
    if (m_terminal) {
        // Carriage return then erase to end of line, so a shorter line leaves no trace of the
        // longer one before it.
        writeError(QStringLiteral("\r\033[K") + progressLine(progress));
        m_lineOpen = true;
        return;
    }
    // Off a terminal, snapshots within the same phase are dropped, so a log gets one line per
    // phase.
    if (progress.phase == m_lastPhase)
        return;
    m_lastPhase = progress.phase;
    writeError(progress.phase + QLatin1Char('\n'));
}

void ProgressPrinter::finish() {
    std::lock_guard guard(m_mutex);
    if (m_lineOpen)
        writeError(QStringLiteral("\n"));
    m_lineOpen = false;
}

} // namespace vondle
