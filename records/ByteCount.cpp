/*
 * Formats negative counts by recursing on the magnitude with a leading minus, and counts below
 * 1000 as whole bytes. Larger counts are divided by 1000 per unit and rounded to that unit's
 * decimals, until the rounded value is below 1000 or the last unit is reached.
 */
#include "ByteCount.h"

#include <array>
#include <cmath>
#include <limits>

namespace vondle {

namespace {

struct Unit {
    const char* name;
    int decimals;
};

constexpr std::array<Unit, 6> units{{
    {"KB", 0},
    {"MB", 1},
    {"GB", 2},
    {"TB", 2},
    {"PB", 2},
    {"EB", 2},
}};

QString trimmedNumber(double value, int decimals) {
    QString text = QString::number(value, 'f', decimals);
    if (decimals == 0)
        return text;
    // Trailing zeros are dropped only when decimals are shown, so 2.50 becomes 2.5 and 3.00
    // becomes 3.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

QString formatByteCount(qint64 bytes) {
    if (bytes < 0) {
        // The minimum qint64 has no positive counterpart, so it uses the maximum instead, which is
        // one less than its true magnitude.
        const qint64 magnitude = bytes == std::numeric_limits<qint64>::min()
                                     ? std::numeric_limits<qint64>::max()
                                     : -bytes;
        return QLatin1Char('-') + formatByteCount(magnitude);
    }
    if (bytes < 1000)
        return QString::number(bytes) + QStringLiteral(" 字节");

    double value = static_cast<double>(bytes);
    for (std::size_t i = 0; i < units.size(); ++i) {
        value /= 1000.0;
        const double scale = std::pow(10.0, units[i].decimals);
        const double rounded = std::round(value * scale) / scale;
        // A value that rounds up to 1000 is shown in the next unit (999,999 bytes is 1 MB).
        if (rounded < 1000.0 || i + 1 == units.size())
            return trimmedNumber(rounded, units[i].decimals) + QLatin1Char(' ') +
                   QLatin1String(units[i].name);
    }
    return {};
}

} // namespace vondle
