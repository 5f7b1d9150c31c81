/*
 * Lays out a muted caption title on the left and a caption value label on the right, pushed there
 * by a stretch. The row keeps the value label so setValue can change its text.
 */
#include "ui/controls/MetricRow.h"

#include "ui/controls/Labels.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>

namespace vondle {

MetricRow::MetricRow(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_value(Labels::make({}, Theme::font(Theme::TextRole::Caption), Theme::color.text, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        Labels::make(title, Theme::font(Theme::TextRole::Caption), Theme::color.muted, this));
    layout->addStretch(1);
    layout->addWidget(m_value);
}

void MetricRow::setValue(const QString& value) {
    m_value->setText(value);
}

QString MetricRow::value() const {
    return m_value->text();
}

} // namespace vondle
