#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QSlider;
class QVBoxLayout;

namespace vondle {

class AppModel;
class ArchiveNameField;
class CheckBox;
class DisclosureGroup;
class FormatTile;
class LevelTile;
class OptionToggle;
class ViewFlags;

// The options of a compression: format, name, level, password, volumes and the advanced group.
// The password switch is the window's; the volume switch and the group's state are this
// section's own. Switches follow the model when the section shows, and a format that cannot
// take a password or volumes turns its switch off; the model has cleared the value.
class CompressSettings final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompressSettings)

public:
    CompressSettings(AppModel& model, ViewFlags& flags, QWidget* parent = nullptr);

    void setCompact(bool compact);
    // The level a slider position stands for: the nearest whole number, halves away from zero.
    static qint64 levelForSliderValue(double value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeFormatGrid();
    QWidget* makeLevelRow();
    QWidget* makePasswordContent();
    QWidget* makeAdvancedContent();
    QWidget* labeled(const QString& title, QWidget* content);
    void deriveSwitches();
    void formatChanged();
    void passwordSwitched(bool on);
    void volumeSwitched(bool on);
    void refresh();

    AppModel& m_model;
    ViewFlags& m_flags;
    QVBoxLayout* m_layout;
    QList<FormatTile*> m_formats;
    ArchiveNameField* m_name = nullptr;
    QWidget* m_levels = nullptr;
    QList<LevelTile*> m_levelTiles;
    QLabel* m_levelNote = nullptr;
    OptionToggle* m_password = nullptr;
    QLabel* m_zipWarning = nullptr;
    OptionToggle* m_volumes = nullptr;
    DisclosureGroup* m_advanced = nullptr;
    CheckBox* m_metadata = nullptr;
    QWidget* m_sliderRow = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_sliderValue = nullptr;
};

} // namespace vondle
