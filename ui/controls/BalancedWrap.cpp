#include "ui/controls/BalancedWrap.h"

#include <QTextLayout>
#include <QTextOption>

namespace vondle {

QStringList BalancedWrap::lines(const QString& text, const QFont& font, int width) {
    QString laidOut = text;
    // A label breaks at line feeds; QTextLayout does so at line separators.
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList result;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        result << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return result;
}

int BalancedWrap::width(const QString& text, const QFont& font, int minWidth, int maxWidth) {
    const qsizetype widest = lines(text, font, maxWidth).size();
    // The line count only grows as the width shrinks: find where it starts to.
    int low = minWidth;
    int high = maxWidth;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (lines(text, font, middle).size() <= widest)
            high = middle;
        else
            low = middle + 1;
    }
    return high;
}

} // namespace vondle
