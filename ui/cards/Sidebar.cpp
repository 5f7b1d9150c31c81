/*
 * Builds the fixed-width left column from top to bottom: the brand block, one mode button per row
 * of modeEntries, a stretch, then a two-line footer. Clicking a button asks the model to switch
 * mode. The model's modeChanged and the job's busyChanged both feed refresh, which marks the
 * current mode's button selected and disables every button while a job is busy, so the mode cannot
 * change mid-job. The buttons are kept in m_buttons in table order for refresh and for
 * modeButtons().
 */
#include "ui/cards/Sidebar.h"

#include "model/AppModel.h"
#include "model/JobState.h"
#include "ui/controls/IconLabel.h"
#include "ui/controls/Labels.h"
#include "ui/controls/MascotView.h"
#include "ui/controls/ModeButton.h"

#include <QVBoxLayout>

namespace vondle {

namespace {

// One navigation row: the mode a button selects, its title and its icon name, kept as UTF-16
// literals for QString::fromUtf16.
struct ModeEntry {
    WorkMode mode;
    const char16_t* title;
    const char16_t* icon;
};

// Buttons are created in this order, so the table's order is the column's order from top to
// bottom.
constexpr ModeEntry modeEntries[] = {
    {WorkMode::Compress, u"压缩", u"shippingbox"},
    {WorkMode::Extract, u"解压", u"arrow.down.doc"},
    {WorkMode::History, u"任务记录", u"clock.arrow.circlepath"},
};

} // namespace

Sidebar::Sidebar(AppModel& model, QWidget* parent)
    : Card(CardStyle::flat(Theme::color.sidebar, Theme::Sidebar::radius), parent)
    , m_model(model) {
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(Theme::Window::sidebarWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeBrand());
    layout->addWidget(makeNavigation());
    // The stretch takes all spare height, pinning brand and navigation to the top and the footer
    // to the bottom.
    layout->addStretch(1);
    layout->addWidget(makeFooter());

    connect(&m_model.selection(), &SelectionState::modeChanged, this, &Sidebar::refresh);
    connect(&m_model.job(), &JobState::busyChanged, this, &Sidebar::refresh);
    // Initial sync, so the current mode's button starts selected before any signal arrives.
    refresh();
}

QWidget* Sidebar::makeBrand() {
    using namespace Theme::Sidebar;
    auto* brand = new QWidget(this);
    auto* layout = new QVBoxLayout(brand);
    layout->setContentsMargins(0, mascotTop, 0, brandBelow);
    layout->setSpacing(brandSpacing);
    auto* mascot = new MascotView(Theme::color.sidebar, brand);
    mascot->setObjectName(QStringLiteral("sidebarMascot"));
    mascot->setFixedHeight(mascotHeight);
    layout->addWidget(mascot);
    // Created without a parent; adding it to the brand's layout below reparents it to the brand
    // widget.
    auto* name = Labels::make(QStringLiteral("vondle"), Theme::roundedFont(Theme::TextRole::Brand),
                              Theme::color.text);
    name->setObjectName(QStringLiteral("brandName"));
    name->setAlignment(Qt::AlignHCenter);
    layout->addWidget(name);
    return brand;
}

QWidget* Sidebar::makeNavigation() {
    using namespace Theme::Sidebar;
    auto* navigation = new QWidget(this);
    auto* layout = new QVBoxLayout(navigation);
    layout->setContentsMargins(navSide, 0, navSide, 0);
    layout->setSpacing(navSpacing);
    for (const ModeEntry& entry : modeEntries) {
        auto* button =
            new ModeButton(entry.mode, QString::fromUtf16(entry.title),
                           QString::fromUtf16(entry.icon), ModeButtonStyle(), navigation);
        // The lambda captures the mode by value, so each button keeps its own row's mode after the
        // loop moves on.
        connect(button, &ModeButton::clicked, this,
                [this, mode = entry.mode] { m_model.setMode(mode); });
        layout->addWidget(button);
        m_buttons << button;
    }
    return navigation;
}

QWidget* Sidebar::makeFooter() {
    using namespace Theme::Sidebar;
    auto* footer = new QWidget(this);
    auto* layout = new QVBoxLayout(footer);
    layout->setContentsMargins(footerPadding, footerPadding, footerPadding, footerPadding);
    layout->setSpacing(footerSpacing);
    const QFont font = Theme::font(Theme::TextRole::Small);
    auto* kept = new IconLabel(QStringLiteral("checkmark.seal"), QStringLiteral("源文件保持原样"),
                               font, Theme::color.muted, footer);
    // The icon box is footerIndent minus the 6-pixel gap, so icon plus gap spans footerIndent;
    // with the second line indented by footerIndent, both texts start in the same column. With
    // footerIndent 22, for example, the box is 16 and the gap 6.
    kept->setIconBox(footerIndent - 6);
    kept->setSpacing(6);
    layout->addWidget(kept);
    auto* local = Labels::make(QStringLiteral("文件只在本机处理"), font, Theme::color.muted);
    local->setIndent(footerIndent);
    layout->addWidget(local);
    return footer;
}

void Sidebar::refresh() {
    for (ModeButton* button : std::as_const(m_buttons)) {
        // Only the button whose mode equals the current mode is selected; all are re-enabled
        // together when the job stops being busy.
        button->setSelected(button->mode() == m_model.selection().mode());
        button->setEnabled(!m_model.job().isBusy());
    }
}

} // namespace vondle
