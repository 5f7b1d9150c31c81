/*
 * Turns type-scale roles and weights into fonts and measures the unused room above a font's
 * glyphs. It also builds the card and action-bar shadows from the text colour.
 */
#include "ui/theme/Theme.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>

namespace vondle::Theme {

namespace {

QFont::Weight qtWeight(Weight weight) {
    switch (weight) {
    case Weight::Medium:
        return QFont::Medium;
    case Weight::Semibold:
        return QFont::DemiBold;
    case Weight::Bold:
        return QFont::Bold;
    // Regular breaks out to the shared QFont::Normal return below the switch.
    case Weight::Regular:
        break;
    }
    return QFont::Normal;
}

} // namespace

QString fontFamily() {
    return QStringLiteral("Noto Sans CJK SC");
}

QFont font(TextRole role, Weight weight) {
    QFont result(fontFamily());
    result.setPixelSize(pixelSize(role));
    result.setWeight(qtWeight(weight));
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

int textTrim(const QFont& font) {
    const int em = QFontInfo(font).pixelSize();
    // With an ascent of 19 and an em of 13 this returns 6. A face whose ascent fits within the em
    // returns 0, never a negative trim.
    return std::max(0, QFontMetrics(font).ascent() - em);
}

QFont roundedFont(TextRole role) {
    return font(role, Weight::Bold);
}

Shadow Card::shadow() {
    return {withOpacity(color.text, 0.07), 14, {0, 5}};
}

Shadow ActionBar::shadow() {
    return {withOpacity(color.text, 0.09), 16, {0, 5}};
}

} // namespace vondle::Theme
