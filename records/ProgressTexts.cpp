/*
 * Turns optional progress figures into display texts. Whenever a figure is absent, not finite,
 * non-positive or out of range, the text falls back to the calculating text. Durations are spelled
 * in seconds, minutes or hours.
 */
#include "ProgressTexts.h"

#include "ByteCount.h"

#include <algorithm>
#include <cmath>

namespace vondle::ProgressTexts {

namespace {

// 365 days of 86,400 seconds; estimates at or beyond this count as calculating.
constexpr double oneYear = 31'536'000.0;
// Rates at or above 2^63 would not fit a qint64, so speedText rejects them before the cast.
constexpr double twoToThe63 = 9'223'372'036'854'775'808.0;

QString calculating() {
    return QStringLiteral("计算中");
}

} // namespace

QString speedText(const std::optional<ArchiveProgress>& activity) {
    if (!activity || !activity->bytesPerSecond)
        return calculating();
    const double rate = *activity->bytesPerSecond;
    if (!std::isfinite(rate) || rate <= 0 || rate >= twoToThe63)
        return calculating();
    return QStringLiteral("约 ") + formatByteCount(static_cast<qint64>(rate)) +
           QStringLiteral("/s");
}

QString remainingText(const std::optional<ArchiveProgress>& activity) {
    if (!activity || !activity->estimatedSecondsRemaining)
        return calculating();
    const double seconds = *activity->estimatedSecondsRemaining;
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= oneYear)
        return calculating();
    // Below one second the estimate shows the finishing text rather than "0 seconds".
    if (seconds < 1)
        return QStringLiteral("即将完成");
    return QStringLiteral("约 ") + durationText(seconds);
}

QString batchSummaryText(qsizetype succeeded, qsizetype failed) {
    if (failed == 0)
        return QStringLiteral("解压完成 · %1 个压缩包，原文件已保留").arg(succeeded);
    return QStringLiteral("已完成 %1 项，%2 项未完成").arg(succeeded).arg(failed);
}

QString durationText(double seconds) {
    // NaN becomes 0 and the value is held within zero to one year, so the cast is defined; 3725
    // seconds gives 1 hour 2 minutes, with the leftover seconds dropped.
    const double clamped = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, oneYear);
    const auto s = static_cast<qint64>(clamped);
    if (s < 60)
        return QString::number(s) + QStringLiteral(" 秒");
    if (s < 3600)
        return QString::number(s / 60) + QStringLiteral(" 分 ") + QString::number(s % 60) +
               QStringLiteral(" 秒");
    return QString::number(s / 3600) + QStringLiteral(" 小时 ") + QString::number((s % 3600) / 60) +
           QStringLiteral(" 分");
}

} // namespace vondle::ProgressTexts
