/*
 * Builds the result's summary line: the output size alone for extractions or a non-positive input
 * size; for a compression, the percent saved, so 1000 in and 250 out gives 75%.
 */
#include "JobResult.h"

#include "ByteCount.h"

namespace vondle {

QString JobResult::savingsText() const {
    const QString size = formatByteCount(outputBytes);
    if (inputBytes <= 0 || kind != JobKind::Compress)
        return size;
    const double saving =
        (1.0 - static_cast<double>(outputBytes) / static_cast<double>(inputBytes)) * 100.0;
    if (saving < 0)
        return QStringLiteral("已完成 · ") + size;
    return QStringLiteral("节省 %1% · %2").arg(QString::number(saving, 'f', 0), size);
}

} // namespace vondle
