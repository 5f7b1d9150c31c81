/*
 * Measures and paints failed batch items for a list view. contentHeight adds the name line to the
 * wrapped message, which layOut breaks into lines, and caches the result by item id and width.
 * itemHeight adds the row spacing after every row but the last. Both sizeHint and
 * FailedJobsView::heightForWidth go through itemHeight. paint lays the message out again with the
 * same layOut, so at the same width the drawn lines are the measured ones. A selection is drawn as
 * rounded fills behind the name and behind each message line, not across the whole row.
 */
#include "ui/lists/FailedJobDelegate.h"

#include "ui/lists/FailedJobsModel.h"
#include "ui/theme/IconLibrary.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace vondle {

namespace {

// Compared with the model's current row count on every call. The cache keeps content heights only,
// so the trailing spacing follows whichever row is last now.
bool isLast(const QModelIndex& index) {
    return index.row() == index.model()->rowCount() - 1;
}

} // namespace

FailedJobDelegate::FailedJobDelegate(const RowStyle& style, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_style(style) {}

// The name line is as tall as the taller of the name font and the icon, so a large icon is not cut
// off by a small font.
int FailedJobDelegate::nameLineHeight() const {
    return std::max(QFontMetrics(m_style.nameFont).height(), m_style.iconSize);
}

// Line breaks inside the message (compressor output often has them) start new lines; other
// control characters show as spaces.
void FailedJobDelegate::layOut(QTextLayout& layout, const QString& message, int width) const {
    QString text = message;
    // CRLF is folded first; otherwise the carriage return, a control character, would leave a
    // stray space before the break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& character : text) {
        // Each newline becomes a Unicode line separator, which the layout breaks at; any other
        // control character, tab included, becomes a space.
        if (character == QLatin1Char('\n'))
            character = QChar::LineSeparator;
        else if (character.category() == QChar::Other_Control)
            character = QLatin1Char(' ');
    }
    layout.setText(text);
    layout.setFont(m_style.detailFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // The layout is built for one measurement or one paint and then dropped, so no glyph cache is
    // kept.
    layout.setCacheEnabled(false);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Clamped to one pixel so that a zero or negative width still gives every line a positive
        // width to wrap into.
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        // Lines are stacked with no extra leading, so the layout's height is the sum of its line
        // heights.
        y += line.height();
    }
    layout.endLayout();
}

int FailedJobDelegate::messageHeight(const QString& message, int width) const {
    if (message.isEmpty())
        return 0;
    QTextLayout layout;
    layOut(layout, message, width);
    // Rounded up so that a layout 33.2 pixels tall reserves 34 and its last line is not clipped.
    return static_cast<int>(std::ceil(layout.boundingRect().height()));
}

void FailedJobDelegate::fillSelection(QPainter& painter, const QRectF& rect) const {
    QPainterPath shape;
    shape.addRoundedRect(rect, m_style.selectedRadius, m_style.selectedRadius);
    painter.fillPath(shape, m_style.selectedFill);
}

int FailedJobDelegate::itemHeight(const QModelIndex& index, int width) const {
    // With content 40 and rowSpacing 8, every row gets 48 except the last, which gets 40.
    return contentHeight(index, width) + (isLast(index) ? 0 : m_style.rowSpacing);
}

int FailedJobDelegate::contentHeight(const QModelIndex& index, int width) const {
    // Heights of items that have gone, or of widths left behind, are dropped now and then, so
    // the cache stays near the list's size.
    if (m_heights.size() > 4 * qsizetype(index.model()->rowCount()) + 64)
        m_heights.clear();
    // The id, not the row, keys the cache, so an item keeps its entry when rows before it come or
    // go.
    const std::pair key(index.data(FailedJobsModel::IdRole).toUuid(), width);
    if (const auto found = m_heights.constFind(key); found != m_heights.constEnd())
        return *found;
    const QString message = index.data(FailedJobsModel::MessageRole).toString();
    int height = nameLineHeight();
    // An item without a message is the name line alone; otherwise lineSpacing separates the name
    // from the message.
    if (!message.isEmpty())
        height += m_style.lineSpacing + messageHeight(message, width);
    m_heights.insert(key, height);
    return height;
}

QSize FailedJobDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // The view lays items out at its viewport's width; the option carries no width of its own.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Without a view, the width falls back to the option's own rectangle.
    const int width = view ? view->viewport()->width() : option.rect.width();
    return {width, itemHeight(index, width)};
}

void FailedJobDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);

    const int lineHeight = nameLineHeight();
    const QFont& font = m_style.nameFont;
    const int textLeft = m_style.iconSize + m_style.spacing;
    // Eliding in the middle keeps both the start and the end of a long file name visible.
    const QString name = QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(),
                                                       Qt::ElideMiddle, row.width() - textLeft);
    // The highlight covers only the icon and the name's drawn width, as a text selection would,
    // not the full row.
    if (selected)
        fillSelection(*painter,
                      QRectF(row.left(), row.top(),
                             textLeft + QFontMetrics(font).horizontalAdvance(name), lineHeight));
    IconLibrary::paint(*painter, QRectF(row.left(), row.top(), m_style.iconSize, lineHeight),
                       m_style.fileIconName, m_style.fileIcon);
    painter->setFont(font);
    painter->setPen(m_style.name);
    painter->drawText(QRect(row.left() + textLeft, row.top(), row.width() - textLeft, lineHeight),
                      Qt::AlignVCenter | Qt::AlignLeft, name);

    const QString message = index.data(FailedJobsModel::MessageRole).toString();
    if (!message.isEmpty()) {
        QTextLayout layout;
        // Laid out at the row's width with the same layOut that measured it, so the lines drawn
        // fill the height that was reserved.
        layOut(layout, message, row.width());
        // The message starts below the name line plus lineSpacing, the same offset contentHeight
        // adds.
        const QPointF origin(row.left(), row.top() + lineHeight + m_style.lineSpacing);
        if (selected) {
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine line = layout.lineAt(i);
                // Each line is filled only to its natural text width, which gives the ragged edge
                // of a selected paragraph.
                fillSelection(*painter, QRectF(origin.x(), origin.y() + line.y(),
                                               line.naturalTextWidth(), line.height()));
            }
        }
        painter->setPen(m_style.detail);
        layout.draw(painter, origin);
    }
    painter->restore();
}

} // namespace vondle
