#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vondle {

// The three modes of the main window, in the order the sidebar lists them.
enum class WorkMode { Compress, Extract, History };

inline constexpr std::array<WorkMode, 3> allWorkModes{WorkMode::Compress, WorkMode::Extract,
                                                      WorkMode::History};

QString rawValue(WorkMode mode);
// Any text that is not one of the raw values yields no mode.
std::optional<WorkMode> workModeFromRawValue(QStringView raw);

} // namespace vondle
