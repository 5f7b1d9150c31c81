/*
 * Builds the compression options panel and keeps it in step with the archive settings in the model
 * and with the shared password flag in ViewFlags. Tile clicks, the slider and the metadata box
 * write straight to the model; model and flag signals come back through refresh, which redraws
 * selections, visibility and the slider from current values. deriveSwitches sets the password and
 * volume switches from stored values at construction and whenever the program shows the panel.
 * formatChanged turns off any switch the new format cannot support. Every builder must run before
 * the first refresh, which touches each widget they create.
 */
#include "ui/cards/CompressSettings.h"

#include "model/AppModel.h"
#include "ui/cards/ViewFlags.h"
#include "ui/controls/ArchiveNameField.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/DisclosureGroup.h"
#include "ui/controls/Divider.h"
#include "ui/controls/FormatTile.h"
#include "ui/controls/Labels.h"
#include "ui/controls/LevelTile.h"
#include "ui/controls/OptionToggle.h"
#include "ui/controls/PaintedButton.h"
#include "ui/controls/PasswordField.h"
#include "ui/controls/ToggleSwitch.h"
#include "ui/controls/VolumeMenu.h"
#include "ui/theme/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace vondle {

namespace {

// Pairs a format with the subtitle its tile shows; the order of the array below fixes each tile's
// grid position.
struct FormatEntry {
    ArchiveFormat format;
    const char16_t* subtitle;
};

constexpr FormatEntry formatEntries[] = {
    {ArchiveFormat::Zip, u"方便分享"},
    {ArchiveFormat::SevenZip, u"更小体积"},
    {ArchiveFormat::Tar, u"只打包"},
    {ArchiveFormat::TarGzip, u"跨平台"},
};

struct LevelEntry {
    const char16_t* title;
    qint64 level;
};

// Each tile stands for one fixed level. A level set any other way, such as 3 from the slider,
// leaves no tile selected.
constexpr LevelEntry levelEntries[] = {{u"快速", 1}, {u"均衡", 5}, {u"极致", 9}};

// Shared caption style for every section title, including those that labeled adds.
QLabel* fieldLabel(const QString& title, QWidget* parent) {
    return Labels::make(title, Theme::font(Theme::TextRole::Caption, Theme::Weight::Medium),
                        Theme::color.muted, parent);
}

} // namespace

CompressSettings::CompressSettings(AppModel& model, ViewFlags& flags, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_flags(flags)
    , m_layout(new QVBoxLayout(this)) {
    using namespace Theme::Settings;
    setObjectName(QStringLiteral("compressSettings"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(fieldLabel(QStringLiteral("格式"), this));
    m_layout->addWidget(makeFormatGrid());
    // The field is created with this section as parent, and labeled then moves it into its
    // captioned box.
    m_name = new ArchiveNameField(m_model, TextFieldStyle::boxedField(), this);
    m_layout->addWidget(labeled(QStringLiteral("文件名"), m_name));
    m_levels = labeled(QStringLiteral("压缩程度"), makeLevelRow());
    m_layout->addWidget(m_levels);
    m_levelNote = Labels::make({}, Theme::font(Theme::TextRole::Caption), Theme::color.muted, this);
    m_levelNote->setObjectName(QStringLiteral("levelNote"));
    m_layout->addWidget(m_levelNote);

    m_password = new OptionToggle(QStringLiteral("密码保护"), QStringLiteral("lock.fill"),
                                  makePasswordContent(), this);
    m_password->setObjectName(QStringLiteral("passwordToggle"));
    m_password->toggle()->setObjectName(QStringLiteral("passwordSwitch"));
    m_layout->addWidget(m_password);
    m_volumes =
        new OptionToggle(QStringLiteral("分卷压缩"), QStringLiteral("square.stack.3d.up.fill"),
                         new VolumeMenu(m_model, MenuButtonStyle::volume()), this);
    m_volumes->setObjectName(QStringLiteral("volumeToggle"));
    m_volumes->toggle()->setObjectName(QStringLiteral("volumeSwitch"));
    m_layout->addWidget(m_volumes);
    m_layout->addWidget(new Divider(this));
    m_advanced = new DisclosureGroup(QStringLiteral("更多设置"), makeAdvancedContent(),
                                     DisclosureStyle(), this);
    m_advanced->setObjectName(QStringLiteral("advancedGroup"));
    m_advanced->header()->setObjectName(QStringLiteral("advancedHeader"));
    m_layout->addWidget(m_advanced);

    connect(m_password, &OptionToggle::switched, this, &CompressSettings::passwordSwitched);
    connect(m_volumes, &OptionToggle::switched, this, &CompressSettings::volumeSwitched);
    // The password flag lives in ViewFlags, outside this section, so its changes arrive as a
    // signal rather than being tracked here.
    connect(&m_flags, &ViewFlags::passwordEnabledChanged, this, &CompressSettings::refresh);
    // A format change goes through formatChanged rather than plain refresh, so switches the new
    // format cannot support are turned off first.
    connect(&m_model.settings(), &ArchiveSettings::formatChanged, this,
            &CompressSettings::formatChanged);
    connect(&m_model.settings(), &ArchiveSettings::compressionLevelChanged, this,
            &CompressSettings::refresh);
    connect(&m_model.settings(), &ArchiveSettings::volumeMBChanged, this,
            &CompressSettings::refresh);
    connect(&m_model.settings(), &ArchiveSettings::excludeMacMetadataChanged, this,
            &CompressSettings::refresh);
    // Sets the initial section spacing; it runs after the format grid exists so the tiles also get
    // the non-compact state.
    setCompact(false);
    // Runs last because refresh reads every widget built above.
    deriveSwitches();
}

QWidget* CompressSettings::labeled(const QString& title, QWidget* content) {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::Settings::labelSpacing);
    layout->addWidget(fieldLabel(title, box));
    // Reparenting hands the content to the box, so it is laid out inside it and destroyed with it.
    content->setParent(box);
    layout->addWidget(content);
    return box;
}

QWidget* CompressSettings::makeFormatGrid() {
    auto* grid = new QWidget(this);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::Settings::gridSpacing);
    int index = 0;
    for (const FormatEntry& entry : formatEntries) {
        auto* tile = new FormatTile(entry.format, QString::fromUtf16(entry.subtitle),
                                    TileStyle::format(), grid);
        // The format is captured by value, so each tile sets its own format no matter when it is
        // clicked.
        connect(tile, &FormatTile::clicked, this,
                [this, format = entry.format] { m_model.settings().setFormat(format); });
        // Two columns filled row by row: Zip at (0,0), SevenZip at (0,1), Tar at (1,0) and TarGzip
        // at (1,1).
        layout->addWidget(tile, index / 2, index % 2);
        m_formats << tile;
        ++index;
    }
    // Equal stretch on both columns splits the width evenly between the tiles.
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    return grid;
}

QWidget* CompressSettings::makeLevelRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::Settings::levelSpacing);
    for (const LevelEntry& entry : levelEntries) {
        auto* tile =
            new LevelTile(QString::fromUtf16(entry.title), entry.level, TileStyle::level(), row);
        connect(tile, &LevelTile::clicked, this,
                [this, level = entry.level] { m_model.settings().setCompressionLevel(level); });
        layout->addWidget(tile);
        m_levelTiles << tile;
    }
    return row;
}

QWidget* CompressSettings::makePasswordContent() {
    // Built without a parent and handed to the OptionToggle that shows it.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::Settings::toggleSpacing);
    layout->addWidget(new PasswordField(m_model, TextFieldStyle::framedField(), content));
    // Kept as a member because refresh shows the warning only for ZIP.
    m_zipWarning = Labels::make(QStringLiteral("加密 ZIP 使用 AES，部分系统自带解压器不兼容。"),
                                Theme::font(Theme::TextRole::Small), Theme::color.warning, content);
    m_zipWarning->setObjectName(QStringLiteral("zipPasswordWarning"));
    m_zipWarning->setWordWrap(true);
    layout->addWidget(m_zipWarning);
    return content;
}

QWidget* CompressSettings::makeAdvancedContent() {
    using namespace Theme::Settings;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, advancedTop, 0, 0);
    layout->setSpacing(advancedSpacing);
    // A click writes the new state to the model; the box is then set again from the model by
    // refresh when excludeMacMetadataChanged fires.
    m_metadata = new CheckBox(QStringLiteral("排除 macOS 元数据"), CheckBoxStyle(), content);
    m_metadata->setObjectName(QStringLiteral("excludeMetadataCheck"));
    connect(m_metadata, &CheckBox::clicked, &m_model.settings(),
            &ArchiveSettings::setExcludeMacMetadata);
    layout->addWidget(m_metadata);

    m_sliderRow = new QWidget(content);
    auto* row = new QHBoxLayout(m_sliderRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(Labels::make(QStringLiteral("自定义等级"), Theme::font(Theme::TextRole::Caption),
                                Theme::color.muted, m_sliderRow));
    m_slider = new QSlider(Qt::Horizontal, m_sliderRow);
    m_slider->setObjectName(QStringLiteral("levelSlider"));
    m_slider->setAccessibleName(QStringLiteral("自定义等级"));
    // This range matches the clamp refresh applies before it positions the slider.
    m_slider->setRange(0, 9);
    m_slider->setSingleStep(1);
    // With a page step of 1, every key press or click on the track moves by one level.
    m_slider->setPageStep(1);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        const qint64 level = levelForSliderValue(value);
        // Skips the write when the model already holds the level, so a move that maps to the
        // current value sends no settings change.
        if (level != m_model.settings().compressionLevel())
            m_model.settings().setCompressionLevel(level);
    });
    row->addWidget(m_slider, 1);
    m_sliderValue =
        Labels::make({}, Theme::font(Theme::TextRole::Caption), Theme::color.text, m_sliderRow);
    m_sliderValue->setObjectName(QStringLiteral("levelSliderValue"));
    // Reserves the width of one digit, so the row does not shift when the value label first gets
    // its text.
    m_sliderValue->setMinimumWidth(
        QFontMetrics(m_sliderValue->font()).horizontalAdvance(QStringLiteral("0")));
    row->addWidget(m_sliderValue);
    layout->addWidget(m_sliderRow);
    return content;
}

qint64 CompressSettings::levelForSliderValue(double value) {
    // The slider passes whole numbers, which come back unchanged: 7 gives 7.
    return static_cast<qint64>(std::round(value));
}

void CompressSettings::setCompact(bool compact) {
    m_layout->setSpacing(Theme::Settings::sectionSpacing(compact));
    // Tiles follow the compact state as well as the spacing between sections.
    for (FormatTile* tile : std::as_const(m_formats))
        tile->setCompact(compact);
}

void CompressSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, for example when a minimized window is
    // restored. Only shows the program causes re-derive the switches from the model.
    if (!event->spontaneous())
        deriveSwitches();
}

void CompressSettings::deriveSwitches() {
    // A stored password turns the shared flag on; an empty one turns it off.
    m_flags.setPasswordEnabled(!m_model.settings().password().isEmpty());
    // A positive volume size means the volume switch is on; 0 or less means off.
    m_volumes->setOn(m_model.settings().volumeMB() > 0);
    refresh();
}

// The model has already dropped what the format cannot take; the switches follow.
void CompressSettings::formatChanged() {
    const ArchiveFormat format = m_model.settings().format();
    // Only turns switches off; a format that supports a feature leaves the switch as it was.
    if (!supportsPassword(format))
        m_flags.setPasswordEnabled(false);
    if (!supportsVolumes(format))
        m_volumes->setOn(false);
    refresh();
}

void CompressSettings::passwordSwitched(bool on) {
    m_flags.setPasswordEnabled(on);
    // Turning the switch off clears any typed password. Turning it on only sets the flag, and the
    // password stays empty until one is entered.
    if (!on)
        m_model.settings().setPassword(QString());
}

void CompressSettings::volumeSwitched(bool on) {
    // The model is told first, so the refresh that follows reads the updated volume setting.
    m_model.settings().setVolumesEnabled(on);
    refresh();
}

void CompressSettings::refresh() {
    const ArchiveFormat format = m_model.settings().format();
    for (FormatTile* tile : std::as_const(m_formats))
        tile->setSelected(tile->format() == format);
    // Formats without levels hide the level tiles and the slider row and show the note instead.
    const bool levels = supportsLevels(format);
    m_levels->setVisible(levels);
    m_levelNote->setVisible(!levels);
    // The note is read only while levels are hidden: Tar gets its own text, and every other format
    // without levels gets the second one.
    m_levelNote->setText(format == ArchiveFormat::Tar ? QStringLiteral("仅打包，不压缩体积。")
                                                      : QStringLiteral("使用标准 GZIP 压缩。"));
    // A tile is selected only on an exact match, so a custom level selects none.
    for (LevelTile* tile : std::as_const(m_levelTiles))
        tile->setSelected(tile->level() == m_model.settings().compressionLevel());

    m_password->setSupported(supportsPassword(format));
    // The switch mirrors the shared flag, so a flag changed elsewhere moves it too.
    m_password->setOn(m_flags.passwordEnabled());
    m_zipWarning->setVisible(format == ArchiveFormat::Zip);
    m_volumes->setSupported(supportsVolumes(format));

    m_metadata->setChecked(m_model.settings().excludeMacMetadata());
    m_sliderRow->setVisible(levels);
    // The slider can show only 0 to 9, so a stored 12 places it at 9 while the value label below
    // still reads 12.
    const int level =
        static_cast<int>(std::clamp<qint64>(m_model.settings().compressionLevel(), 0, 9));
    if (m_slider->value() != level) {
        // Blocking valueChanged stops this display update from writing the clamped value back,
        // which would replace a stored 12 with 9 and loop back into refresh.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(level);
    }
    // Shows the stored level unclamped, so it can differ from the slider position.
    m_sliderValue->setText(QString::number(m_model.settings().compressionLevel()));
}

} // namespace vondle
