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
    DisclosureHeader(const QString& title, QWidget* parent)
        : PaintedButton(parent) {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        FocusRing::setRadius(*this, Theme::Focus::smallRadius);
    }

    QSize sizeHint() const override { return {200, QFontMetrics(titleFont()).height() + 8}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int size = IconLibrary::sizeForText(12);
        IconLibrary::paint(painter, QRectF(0, (height() - size) / 2.0, size, size),
                           isChecked() ? QStringLiteral("chevron.down")
                                       : QStringLiteral("chevron.right"),
                           Theme::color.muted);
        painter.setPen(Theme::color.text);
        painter.setFont(titleFont());
        const int left = size + 6;
        const QRect textRect(left, 0, width() - left, height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    static QFont titleFont() {
        return Theme::font(Theme::TextRole::BodyLarge, Theme::Weight::Medium);
    }
};

} // namespace

DisclosureGroup::DisclosureGroup(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_header(new DisclosureHeader(title, this))
    , m_content(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    m_content->setParent(this);
    layout->addWidget(m_content);
    connect(m_header, &PaintedButton::clicked, this, &DisclosureGroup::setExpanded);
    setExpanded(false);
}

void DisclosureGroup::setExpanded(bool expanded) {
    m_expanded = expanded;
    m_header->setChecked(expanded);
    m_content->setVisible(expanded);
}

} // namespace vondle
