#include "ui/cards/DropZone.h"

#include "model/AppModel.h"
#include "model/JobState.h"
#include "ui/cards/ViewFlags.h"
#include "ui/controls/Labels.h"
#include "ui/controls/MascotView.h"
#include "ui/controls/StyledButton.h"
#include "ui/theme/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vondle {

namespace {

// "选择文件" with its shortcut after it, fainter.
ButtonStyle chooseButtonStyle() {
    using namespace Theme::InputCard;
    ButtonStyle style = ButtonStyle::primary().withFont(
        Theme::font(Theme::TextRole::Lead, Theme::Weight::Semibold));
    style.trailingFont = Theme::font(Theme::TextRole::Caption);
    style.trailingOpacity = chooseShortcutOpacity;
    style.trailingSpacing = chooseSpacing;
    style.padding = chooseSide;
    return style;
}

} // namespace

DropZone::DropZone(AppModel& model, ViewFlags& flags, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_flags(flags)
    , m_layout(new QVBoxLayout(this))
    , m_mascot(new MascotView(Theme::color.softFill, this))
    , m_heading(Labels::make({}, {}, Theme::color.text, this))
    , m_hint(Labels::make({}, Theme::font(Theme::TextRole::Caption), Theme::color.muted, this))
    , m_choose(new StyledButton(chooseButtonStyle(), this)) {
    using namespace Theme::InputCard;
    setObjectName(QStringLiteral("dropZone"));
    setAccessibleName(QStringLiteral("文件拖放区域"));
    m_mascot->setObjectName(QStringLiteral("dropZoneMascot"));
    m_heading->setObjectName(QStringLiteral("dropZoneHeading"));
    m_hint->setObjectName(QStringLiteral("dropZoneHint"));
    m_heading->setAlignment(Qt::AlignHCenter);
    m_hint->setAlignment(Qt::AlignHCenter);

    m_choose->setObjectName(QStringLiteral("chooseFilesButton"));
    m_choose->setText(QStringLiteral("选择文件"));
    m_choose->setAccessibleName(QStringLiteral("选择文件"));
    m_choose->setTrailingText(QStringLiteral("Ctrl+O"));
    m_choose->setFixedHeight(chooseHeight);
    connect(m_choose, &StyledButton::clicked, &m_model, &AppModel::chooseFiles);

    m_layout->setContentsMargins(zonePadding, zonePadding, zonePadding, zonePadding);
    m_layout->addStretch(1);
    m_layout->addWidget(m_mascot);
    m_layout->addWidget(m_heading);
    m_layout->addWidget(m_hint);
    m_layout->addWidget(m_choose, 0, Qt::AlignHCenter);
    m_layout->addStretch(1);

    connect(&m_flags, &ViewFlags::dropTargetedChanged, this, &DropZone::refresh);
    connect(&m_model.selection(), &SelectionState::modeChanged, this, &DropZone::refresh);
    connect(&m_model.job(), &JobState::busyChanged, this, &DropZone::refresh);
    refresh();
}

void DropZone::setCompact(bool compact) {
    m_compact = compact;
    refresh();
}

void DropZone::refresh() {
    using namespace Theme::InputCard;
    m_layout->setSpacing(zoneSpacing(m_compact));
    setMinimumHeight(zoneMinimumHeight(m_compact));
    m_mascot->setFixedHeight(zoneMascotHeight(m_compact));
    m_heading->setFont(Theme::roundedFont(zoneHeading(m_compact)));
    m_heading->setText(m_flags.dropTargeted() ? QStringLiteral("松开以加入文件")
                                              : QStringLiteral("把文件拖到这里"));
    m_hint->setText(m_model.selection().mode() == WorkMode::Extract
                        ? QStringLiteral("支持 ZIP、7z、RAR 等常见格式")
                        : QStringLiteral("文件和文件夹都可以"));
    m_choose->setEnabled(!m_model.job().isBusy());
    update();
}

void DropZone::paintEvent(QPaintEvent*) {
    using namespace Theme::InputCard;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool targeted = m_flags.dropTargeted();
    const qreal lineWidth = targeted ? 2.0 : 1.0;
    // The border is stroked inside the zone's edge.
    const QRectF frame =
        QRectF(rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(frame, zoneRadius - lineWidth / 2, zoneRadius - lineWidth / 2);
    painter.fillPath(shape, targeted ? Theme::withOpacity(Theme::color.accent, zoneTargetedFill)
                                     : Theme::color.softFill);
    QPen pen(targeted ? Theme::color.accent
                      : Theme::withOpacity(Theme::color.accent, zoneBorderIdle),
             lineWidth);
    // Qt measures dashes in line widths; the design's dash is 7 on, 6 off in points.
    pen.setDashPattern({zoneDash / lineWidth, zoneGap / lineWidth});
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawPath(shape);
}

} // namespace vondle
