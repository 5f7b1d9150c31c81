/*
 * A combo box bound both ways to the model's volume size in MB. Picking an entry writes its stored
 * size to the model, and each volumeMBChanged selects the matching entry. A size not in the list
 * leaves the current entry as it is. On show, a size of 0 is replaced with 100.
 */
#include "VolumeMenu.h"

#include "Theme.h"
#include "model/AppModel.h"

namespace vondle {

namespace {

constexpr qint64 defaultVolume = 100;

QString menuSheet() {
    return QStringLiteral("QComboBox { background: %1; border: none; border-radius: 12px;"
                          " padding: 7px 12px; color: %2; }"
                          "QComboBox::drop-down { border: none; width: 22px; }"
                          "QComboBox QAbstractItemView { background: white; color: %2;"
                          " selection-background-color: %3; selection-color: white; }")
        .arg(VarnholtColor::cream().name(), VarnholtColor::ink().name(),
             VarnholtColor::orange().name());
}

} // namespace

VolumeMenu::VolumeMenu(AppModel& model, QWidget* parent)
    : QComboBox(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("volumeMenu"));
    setAccessibleName(QStringLiteral("分卷大小"));
    setFont(Theme::font(13));
    setStyleSheet(menuSheet());
    // Each entry stores its size as item data. The text only labels it, so 1024 reads "1024 MB",
    // not a gigabyte label.
    for (const qint64 size : {10, 100, 500, 1024})
        addItem(QString::number(size) + QStringLiteral(" MB"), size);
    // activated fires only on user choices, not on setCurrentIndex. So refresh selecting an entry
    // never writes back to the model.
    connect(this, &QComboBox::activated, this,
            [this](int index) { m_model.setVolumeMB(itemData(index).toLongLong()); });
    connect(&m_model, &AppModel::volumeMBChanged, this, &VolumeMenu::refresh);
    refresh();
}

void VolumeMenu::showEvent(QShowEvent* event) {
    QComboBox::showEvent(event);
    // For example, a model at 0 when the menu first appears is set to 100. volumeMBChanged then
    // runs refresh, which selects "100 MB".
    if (m_model.volumeMB() == 0)
        m_model.setVolumeMB(defaultVolume);
}

void VolumeMenu::refresh() {
    // A size such as 250 isn't found (-1), and the shown entry stays unchanged.
    const int index = findData(m_model.volumeMB());
    if (index >= 0)
        setCurrentIndex(index);
}

} // namespace vondle
