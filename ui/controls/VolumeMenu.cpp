/*
 * A combo box of fixed volume sizes in megabytes, bound both ways to the model. Picking an item
 * calls setVolumeMB with its data, and volumeMBChanged re-selects the matching item through
 * refresh. Showing the menu also switches volumes on in the settings. It paints itself: a rounded
 * fill, which uses pressedFill while its list is open, the current text, and a chevron at the
 * right.
 */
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

VolumeMenu::VolumeMenu(AppModel& model, const MenuButtonStyle& style, QWidget* parent)
    : QComboBox(parent)
    , m_model(model)
    , m_style(style) {
    setObjectName(QStringLiteral("volumeMenu"));
    setAccessibleName(QStringLiteral("分卷大小"));
    setFont(style.font);
    setFixedHeight(style.height);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::setRadius(*this, style.radius);
    // A plain item delegate lets the theme's style sheet draw the list's rows.
    setItemDelegate(new QStyledItemDelegate(this));
    // Each item's data is its size in megabytes as a qint64, so 1024 reads "1024 MB". refresh
    // finds items by this data.
    for (const qint64 size : {10, 100, 500, 1024})
        addItem(QString::number(size) + QStringLiteral(" MB"), size);
    // activated fires only for user choices, so setCurrentIndex in refresh does not write back to
    // the model.
    connect(this, &QComboBox::activated, this,
            [this](int index) { m_model.settings().setVolumeMB(itemData(index).toLongLong()); });
    connect(&m_model.settings(), &ArchiveSettings::volumeMBChanged, this, &VolumeMenu::refresh);
    refresh();
}

QSize VolumeMenu::sizeHint() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    // The width fits the widest item text: side padding at both ends, the text, the spacing and
    // the chevron. Side 10, widest 60, spacing 6 and chevron 12 give 98.
    return {2 * m_style.side + widest + m_style.spacing + m_style.chevronSize, m_style.height};
}

QSize VolumeMenu::minimumSizeHint() const {
    return sizeHint();
}

void VolumeMenu::showEvent(QShowEvent* event) {
    QComboBox::showEvent(event);
    // A menu on screen always names a size.
    m_model.settings().setVolumesEnabled(true);
}

void VolumeMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : m_style.disabledOpacity);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_style.radius, m_style.radius);
    // The popup's view being visible counts as the menu being open.
    const bool open = view()->isVisible();
    painter.fillPath(shape, open ? m_style.pressedFill : m_style.fill);
    const int size = m_style.chevronSize;
    const int side = m_style.side;
    painter.setPen(m_style.text);
    painter.setFont(font());
    // The text box ends where the chevron column begins, so a long item is clipped rather than
    // drawn under the chevron.
    painter.drawText(QRect(side, 0, width() - 2 * side - size, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, currentText());
    IconLibrary::paint(painter, QRectF(width() - side - size, (height() - size) / 2.0, size, size),
                       QStringLiteral("chevron.down"), m_style.text);
}

void VolumeMenu::refresh() {
    const int index = findData(m_model.settings().volumeMB());
    // A model size that matches no item leaves the current selection as it was.
    if (index >= 0)
        setCurrentIndex(index);
}

} // namespace vondle
