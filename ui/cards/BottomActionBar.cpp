/*
 * The bar under the workbench shows the output-folder button, a one-line hint and the start
 * button. Each is rebuilt from the model by its own refresh method when a signal it reads fires.
 * The rules for the hint and the start button live in the static needsPassword, hintText and
 * canStart, which take the model and the password switch as arguments; the refresh methods call
 * them with the bar's own. Clicks go straight to model slots: the folder button to
 * chooseOutputDirectory, the start button to start. Return and Enter reach the start button
 * through startFromKeyboard.
 */
#include "ui/cards/BottomActionBar.h"

#include "model/AppModel.h"
#include "model/JobState.h"
#include "model/StatusLine.h"
#include "ui/cards/ViewFlags.h"
#include "ui/controls/ElidedLabel.h"
#include "ui/controls/IconTile.h"
#include "ui/controls/Labels.h"
#include "ui/controls/LocationButton.h"
#include "ui/controls/StyledButton.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QShortcut>

namespace vondle {

namespace {

// The one main action: "开始压缩" or "开始解压".
ButtonStyle startButtonStyle() {
    // The primary style with a bold heading font, and its side padding widened to the action bar's
    // own value.
    ButtonStyle style =
        ButtonStyle::primary().withFont(Theme::font(Theme::TextRole::Heading, Theme::Weight::Bold));
    style.padding = Theme::ActionBar::primarySide;
    return style;
}

} // namespace

BottomActionBar::BottomActionBar(AppModel& model, ViewFlags& flags, QWidget* parent)
    : Card({Theme::color.surface, Theme::ActionBar::radius, Theme::ActionBar::shadow()}, parent)
    , m_model(model)
    , m_flags(flags)
    , m_location(new LocationButton(MenuButtonStyle::location(), this))
    , m_hint(new ElidedLabel(Theme::font(Theme::TextRole::Caption), Theme::color.muted, this))
    , m_primary(new StyledButton(startButtonStyle(), this)) {
    using namespace Theme::ActionBar;
    setObjectName(QStringLiteral("actionBar"));

    auto* badge = new IconTile(QStringLiteral("folder"), IconTileStyle::badge(), this);
    auto* saveTo = Labels::make(QStringLiteral("保存到"),
                                Theme::font(Theme::TextRole::Body, Theme::Weight::Semibold),
                                Theme::color.text, this);
    connect(m_location, &LocationButton::clicked, &m_model, &AppModel::chooseOutputDirectory);

    m_hint->setObjectName(QStringLiteral("actionHint"));
    // Ignored width means the hint's text never widens the bar. The label takes whatever width it
    // is given and elides to fit.
    m_hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_primary->setObjectName(QStringLiteral("primaryButton"));
    m_primary->setMinimumSize(primaryMinimum);
    connect(m_primary, &StyledButton::clicked, &m_model, &AppModel::start);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(spacing);
    layout->addWidget(badge);
    layout->addWidget(saveTo);
    layout->addWidget(m_location);
    // The extra space is minimumGap less the regular spacing, so the gap in front of the hint is
    // sized from minimumGap rather than added on top of it.
    layout->addSpacing(minimumGap - spacing);
    // Stretch 1 gives the hint all leftover width, which pushes the start button to the right
    // edge.
    layout->addWidget(m_hint, 1);
    layout->addWidget(m_primary);

    // Both the main Return key and the keypad Enter start the job. The shortcuts work anywhere in
    // the window, but startFromKeyboard ignores them while the bar is hidden or the button is
    // disabled.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &BottomActionBar::startFromKeyboard);
    }

    connect(&m_model.settings(), &ArchiveSettings::outputDirectoryChanged, this,
            &BottomActionBar::refreshLocation);
    connect(&m_model.statusLine(), &StatusLine::textChanged, this, &BottomActionBar::refreshHint);
    // What decides whether a job can start, and what to ask for first.
    for (const auto refresh : {&BottomActionBar::refreshHint, &BottomActionBar::refreshPrimary}) {
        connect(&m_model.selection(), &SelectionState::inputsChanged, this, refresh);
        connect(&m_model.settings(), &ArchiveSettings::passwordChanged, this, refresh);
        connect(&m_model.selection(), &SelectionState::modeChanged, this, refresh);
        connect(&m_model.settings(), &ArchiveSettings::formatChanged, this, refresh);
        connect(&m_flags, &ViewFlags::passwordEnabledChanged, this, refresh);
    }
    // A change in busy state affects all three parts: the folder button locks, the hint switches
    // to the status line, and the start button's enabled state is rechecked.
    for (const auto refresh : {&BottomActionBar::refreshLocation, &BottomActionBar::refreshHint,
                               &BottomActionBar::refreshPrimary})
        connect(&m_model.job(), &JobState::busyChanged, this, refresh);
    // Signals fire only on changes, so the initial state is filled in here.
    refreshLocation();
    refreshHint();
    refreshPrimary();
}

bool BottomActionBar::needsPassword(const AppModel& model, bool passwordEnabled) {
    // All four conditions must hold. Extracting never needs a password. Compressing to a format
    // that supports one, with the switch on and an empty password, does.
    return model.selection().mode() == WorkMode::Compress && passwordEnabled &&
           supportsPassword(model.settings().format()) && model.settings().password().isEmpty();
}

QString BottomActionBar::hintText(const AppModel& model, bool passwordEnabled) {
    // Busy is checked first, so the job's status replaces any other hint, even when the inputs are
    // empty.
    if (model.job().isBusy())
        return model.statusLine().text();
    if (model.selection().inputs().isEmpty())
        return QStringLiteral("先添加文件");
    if (needsPassword(model, passwordEnabled))
        return QStringLiteral("请填写密码");
    // An empty hint means nothing is missing.
    return {};
}

bool BottomActionBar::canStart(const AppModel& model, bool passwordEnabled) {
    // The hint and the button share needsPassword, so a missing password blocks the start and also
    // names the reason.
    return model.canRun() && model.engineAvailable() && !needsPassword(model, passwordEnabled);
}

void BottomActionBar::refreshLocation() {
    const auto& folder = m_model.settings().outputDirectory();
    // A chosen folder shows only its last path component, for example "Exports" for
    // /home/user/Exports. With no folder set, results go beside the source files, and the button
    // says so. The tooltip carries the full location text.
    m_location->setText(folder ? QFileInfo(*folder).fileName() : QStringLiteral("与原文件相同"));
    m_location->setToolTip(m_model.settings().outputLocationText());
    m_location->setAccessibleName(QStringLiteral("选择保存位置，当前") +
                                  m_model.settings().outputLocationText());
    m_location->setEnabled(!m_model.job().isBusy());
    // The text width changes the button's size hint, so the layout is told to re-measure it.
    m_location->updateGeometry();
}

void BottomActionBar::refreshHint() {
    const QString hint = hintText(m_model, m_flags.passwordEnabled());
    m_hint->setText(hint);
    // The tooltip repeats the hint, so an elided hint can still be read in full.
    m_hint->setToolTip(hint);
}

void BottomActionBar::refreshPrimary() {
    const QString title = m_model.selection().primaryTitle();
    m_primary->setText(title);
    m_primary->setAccessibleName(title);
    m_primary->setIconName(m_model.selection().mode() == WorkMode::Compress
                               ? QStringLiteral("archivebox.fill")
                               : QStringLiteral("arrow.down.circle.fill"));
    m_primary->setEnabled(canStart(m_model, m_flags.passwordEnabled()));
}

void BottomActionBar::startFromKeyboard() {
    // click() emits clicked, so the keyboard takes the same path to AppModel::start as a mouse
    // press.
    if (isVisible() && m_primary->isEnabled())
        m_primary->click();
}

} // namespace vondle
