#include "ui/lists/PreviewRowDelegate.h"

#include "model/PreviewEntryModel.h"
#include "ui/theme/IconLibrary.h"
#include "ui/theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace vondle {

namespace {

// Line breaks and other control characters in a stored name would start a second line or draw
// as boxes; they show as spaces.
QString singleLine(QString text) {
    for (QChar& character : text) {
        if (character.category() == QChar::Other_Control || character == QChar::LineSeparator ||
            character == QChar::ParagraphSeparator)
            character = QLatin1Char(' ');
    }
    return text;
}

} // namespace

PreviewRowDelegate::PreviewRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , m_pathFont(Theme::font(Theme::TextRole::Body))
    , m_sizeFont(Theme::font(Theme::TextRole::Small)) {}

QString PreviewRowDelegate::shownPath(const QString& path, int width) const {
    const QFontMetrics metrics(m_pathFont);
    const QString text = singleLine(path);
    // Shaping a path of thousands of characters takes most of a millisecond, on every frame, and
    // only its start can show: a leading part that overflows on its own is cut short instead.
    for (qsizetype length = 64; length < text.size(); length *= 2) {
        const QString part = text.left(text.at(length - 1).isHighSurrogate() ? length - 1 : length);
        if (metrics.horizontalAdvance(part) > width)
            return metrics.elidedText(part + QChar(0x2026), Qt::ElideRight, width);
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

void PreviewRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    using namespace Theme::Preview;
    painter->save();
    const QRect row = option.rect;
    const int content = rowHeight - dividerHeight;

    const bool directory = index.data(PreviewEntryModel::IsDirectoryRole).toBool();
    const int iconSize = IconLibrary::sizeForText(Theme::pixelSize(Theme::TextRole::Body));
    const QRectF iconBox(row.left(), row.top(), rowIconBox, content);
    IconLibrary::paint(*painter,
                       QRectF(iconBox.center().x() - iconSize / 2.0,
                              iconBox.center().y() - iconSize / 2.0, iconSize, iconSize),
                       directory ? QStringLiteral("folder.fill") : QStringLiteral("doc"),
                       directory ? Theme::color.accent : Theme::color.muted);

    int pathRight = row.right() + 1;
    if (!directory) {
        const QString size = index.data(PreviewEntryModel::SizeTextRole).toString();
        const int sizeWidth = QFontMetrics(m_sizeFont).horizontalAdvance(size);
        const QRect sizeBox(pathRight - sizeWidth, row.top(), sizeWidth, content);
        painter->setFont(m_sizeFont);
        painter->setPen(Theme::color.muted);
        painter->drawText(sizeBox, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, size);
        pathRight = sizeBox.left() - rowSpacing;
    }

    const int pathLeft = row.left() + rowIconBox + rowSpacing;
    const int pathWidth = std::max(0, pathRight - pathLeft);
    painter->setFont(m_pathFont);
    painter->setPen(Theme::color.text);
    painter->drawText(QRect(pathLeft, row.top(), pathWidth, content),
                      Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      shownPath(index.data(PreviewEntryModel::PathRole).toString(), pathWidth));

    painter->fillRect(QRect(row.left(), row.top() + content, row.width(), dividerHeight),
                      Theme::color.separator);
    painter->restore();
}

QSize PreviewRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {0, Theme::Preview::rowHeight};
}

} // namespace vondle
