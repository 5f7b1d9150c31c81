/*
 * Maps each work mode to its fixed lowercase raw text and back. The reverse lookup compares the
 * input against each mode's raw value in sidebar order, so any other text yields no mode.
 */
#include "WorkMode.h"

namespace vondle {

QString rawValue(WorkMode mode) {
    switch (mode) {
    case WorkMode::Compress:
        return QStringLiteral("compress");
    case WorkMode::Extract:
        return QStringLiteral("extract");
    case WorkMode::History:
        return QStringLiteral("history");
    }
    return {};
}

std::optional<WorkMode> workModeFromRawValue(QStringView raw) {
    for (WorkMode mode : allWorkModes) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

} // namespace vondle
