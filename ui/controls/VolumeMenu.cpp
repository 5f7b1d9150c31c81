#include "ui/controls/VolumeMenu.h"

#include "model/AppModel.h"
#include "ui/controls/FocusRing.h"
#include "ui/theme/IconLibrary.h"
#include "ui/theme/Theme.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace vondle {

namespace {

// The location button's chevron, at its size.
int chevronSize() {
    return IconLibrary::sizeForText(Theme::pixelSize(Theme::TextRole::Caption));
}

} // namespace

VolumeMenu::VolumeMenu(AppModel& model, QWidget* parent)
    : QComboBox(parent)
    , m_model(model) {
    using namespace Theme::Settings;
    setObjectName(QStringLiteral("volumeMenu"));
    setAccessibleName(QStringLiteral("分卷大小"));
    setFont(Theme::font(Theme::TextRole::Body));
    setFixedHeight(volumeHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::setRadius(*this, volumeRadius);
    // A plain item delegate lets the theme's style sheet draw the list's rows.
    setItemDelegate(new QStyledItemDelegate(this));
    for (const qint64 size : {10, 100, 500, 1024})
        addItem(QString::number(size) + QStringLiteral(" MB"), size);
    connect(this, &QComboBox::activated, this,
            [this](int index) { m_model.setVolumeMB(itemData(index).toLongLong()); });
    connect(&m_model, &AppModel::volumeMBChanged, this, &VolumeMenu::refresh);
    refresh();
}

QSize VolumeMenu::sizeHint() const {
    using namespace Theme::Settings;
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    return {2 * volumeSide + widest + volumeSpacing + chevronSize(), volumeHeight};
}

QSize VolumeMenu::minimumSizeHint() const {
    return sizeHint();
}

void VolumeMenu::showEvent(QShowEvent* event) {
    QComboBox::showEvent(event);
    // A menu on screen always names a size.
    m_model.setVolumesEnabled(true);
}

void VolumeMenu::paintEvent(QPaintEvent*) {
    using namespace Theme::Settings;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : Theme::Buttons::softDisabledOpacity);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), volumeRadius, volumeRadius);
    const bool open = view()->isVisible();
    painter.fillPath(shape, open ? Theme::color.separator : Theme::color.softFill);
    const QColor ink = Theme::color.text;
    const int size = chevronSize();
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRect(volumeSide, 0, width() - 2 * volumeSide - size, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, currentText());
    IconLibrary::paint(painter,
                       QRectF(width() - volumeSide - size, (height() - size) / 2.0, size, size),
                       QStringLiteral("chevron.down"), ink);
}

void VolumeMenu::refresh() {
    const int index = findData(m_model.volumeMB());
    if (index >= 0)
        setCurrentIndex(index);
}

} // namespace vondle
