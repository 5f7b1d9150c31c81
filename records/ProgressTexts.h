#pragma once

#include "ArchiveProgress.h"

#include <QString>

#include <optional>

namespace vondle::ProgressTexts {

// "约 12.5 MB/s" for a usable rate, else "计算中".
QString speedText(const std::optional<ArchiveProgress>& activity);
// "即将完成" below a second, "约 2 分 5 秒" for a usable estimate, else "计算中".
QString remainingText(const std::optional<ArchiveProgress>& activity);
// The end of an extraction batch: "解压完成 · 3 个压缩包，原文件已保留" or "已完成 3 项，2
// 项未完成".
QString batchSummaryText(qsizetype succeeded, qsizetype failed);
// "45 秒", "2 分 5 秒", "1 小时 1 分"; clamped to 0 … one year.
QString durationText(double seconds);

} // namespace vondle::ProgressTexts
