#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace vondle {

// Where a word-wrapped paragraph breaks, and the width at which its lines come out even, so that
// no last line is left holding a character or two.
class BalancedWrap {
public:
    BalancedWrap() = delete;

    // The lines of `text` wrapped at `width`, as a word-wrapping label lays them out.
    static QStringList lines(const QString& text, const QFont& font, int width);
    // The narrowest width in [minWidth, maxWidth] at which the text takes no more lines than it
    // does at maxWidth: a text that fits on one line gets its own width, a longer one lines of
    // nearly equal length. With minWidth at most two thirds of maxWidth, the last line is
    // always at least about a third of maxWidth long.
    static int width(const QString& text, const QFont& font, int minWidth, int maxWidth);
};

} // namespace vondle
