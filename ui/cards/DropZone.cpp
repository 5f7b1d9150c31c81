/*
 * Draws the empty input card's drop target and keeps its texts in step with the drag state, the
 * work mode and whether a job is busy. Signals from ViewFlags, the selection and the job all go to
 * refresh, which also applies the compact sizes and asks for a repaint. paintEvent then draws the
 * rounded dashed frame in either the targeted or the plain colours. The choose button calls the
 * model's chooseFiles directly.
 */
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
    // Starts from the primary style and adds a smaller, fainter trailing text for the shortcut,
    // with its own spacing and side padding.
    ButtonStyle style = ButtonStyle::primary().withFont(
        Theme::font(Theme::TextRole::Lead, Theme::Weight::Semibold));
    style.trailingFont = Theme::font(Theme::TextRole::Caption);
    style.trailingOpacity = chooseShortcutOpacity;
    style.trailingSpacing = chooseSpacing;
    style.padding = chooseSide;
    return style;
}

} // namespace

DropZone::DropZone(AppModel& model, ViewFlags& flags, const DropZoneStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_flags(flags)
    , m_style(style)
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

    // The style's single padding value is applied to all four sides.
    const int padding = m_style.padding;
    m_layout->setContentsMargins(padding, padding, padding, padding);
    // Equal stretches above and below keep the content centred vertically at any zone height.
    m_layout->addStretch(1);
    m_layout->addWidget(m_mascot);
    m_layout->addWidget(m_heading);
    m_layout->addWidget(m_hint);
    m_layout->addWidget(m_choose, 0, Qt::AlignHCenter);
    m_layout->addStretch(1);

    connect(&m_flags, &ViewFlags::dropTargetedChanged, this, &DropZone::refresh);
    connect(&m_model.selection(), &SelectionState::modeChanged, this, &DropZone::refresh);
    connect(&m_model.job(), &JobState::busyChanged, this, &DropZone::refresh);
    // Fills the texts once from current state, since the signals above report only changes.
    refresh();
}

void DropZone::setCompact(bool compact) {
    // Stored so that later refreshes triggered by signals keep the same sizes.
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
    // The button is disabled while a job is busy, so the file chooser cannot be opened during a
    // job.
    m_choose->setEnabled(!m_model.job().isBusy());
    // Needed because the frame's fill, border and line width depend on the drag state, which only
    // paintEvent reads.
    update();
}

void DropZone::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool targeted = m_flags.dropTargeted();
    // The frame below is inset by half of this width so the stroke stays inside the widget: with
    // width 2 on a 200 by 100 zone, the path runs from (1,1) to (199,99).
    const qreal lineWidth = targeted ? m_style.targetedLineWidth : m_style.lineWidth;
    // The border is stroked inside the zone's edge.
    const QRectF frame =
        QRectF(rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    QPainterPath shape;
    // Reducing the radius by the same half width keeps the stroke's outer curve at the style's
    // radius.
    const qreal radius = m_style.radius - lineWidth / 2;
    shape.addRoundedRect(frame, radius, radius);
    painter.fillPath(shape, targeted ? m_style.targetedFill : m_style.fill);
    // Pen colour and width both follow the drag state; because of the division below, dash 6 and
    // gap 4 at width 2 become 3 and 2 units, still drawn as 6 and 4 pixels.
    QPen pen(targeted ? m_style.targetedBorder : m_style.border, lineWidth);
    // Qt measures dashes in line widths.
    pen.setDashPattern({m_style.dash / lineWidth, m_style.gap / lineWidth});
    // Flat caps end each dash exactly at its length; square or round caps would extend dashes into
    // the gaps.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawPath(shape);
}

} // namespace vondle
