/*
 * A collapsible group: a header button that paints a chevron and a title, above a content widget
 * that the group adopts. The header is checkable and its checked state mirrors the expanded state.
 * clicked carries the new checked value into setExpanded, which stores it, re-syncs the header and
 * shows or hides the content. Every group starts collapsed.
 */
#include "ui/controls/DisclosureGroup.h"

#include "ui/controls/FocusRing.h"
#include "ui/controls/PaintedButton.h"
#include "ui/theme/IconLibrary.h"
#include "ui/theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>

namespace vondle {

namespace {

// The group's title with a chevron that points down while the group is open.
class DisclosureHeader final : public PaintedButton {
public:
    DisclosureHeader(const QString& title, const DisclosureStyle& style, QWidget* parent)
        : PaintedButton(parent)
        , m_style(style) {
        setText(title);
        setAccessibleName(title);
        // Being checkable, the header flips its checked state on each click before emitting
        // clicked with the new value, which is the value setExpanded receives.
        setCheckable(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        FocusRing::setRadius(*this, Theme::Focus::smallRadius);
    }

    QSize sizeHint() const override {
        // The 200-pixel width is only a preference; the expanding policy lets the header fill the
        // row. The padding is added once to the title's line height, not on each side.
        return {200, QFontMetrics(m_style.titleFont).height() + m_style.padding};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int size = IconLibrary::sizeForText(m_style.chevronTextSize);
        // The chevron is a square at the left edge, centred vertically, pointing down while
        // expanded and right while collapsed.
        IconLibrary::paint(painter, QRectF(0, (height() - size) / 2.0, size, size),
                           isChecked() ? QStringLiteral("chevron.down")
                                       : QStringLiteral("chevron.right"),
                           m_style.chevron);
        painter.setPen(m_style.title);
        painter.setFont(m_style.titleFont);
        const int left = size + m_style.chevronSpacing;
        const QRect textRect(left, 0, width() - left, height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    DisclosureStyle m_style;
};

} // namespace

DisclosureGroup::DisclosureGroup(const QString& title, QWidget* content,
                                 const DisclosureStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_header(new DisclosureHeader(title, style, this))
    , m_content(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    // Reparenting hands the content to the group, so it is deleted along with the group.
    m_content->setParent(this);
    layout->addWidget(m_content);
    connect(m_header, &PaintedButton::clicked, this, &DisclosureGroup::setExpanded);
    // Starting collapsed hides the content and leaves the header unchecked.
    setExpanded(false);
}

void DisclosureGroup::setExpanded(bool expanded) {
    // There is no change check and no signal; every call sets all three pieces of state again.
    m_expanded = expanded;
    m_header->setChecked(expanded);
    m_content->setVisible(expanded);
}

} // namespace vondle
