/*
 * Builds the preview sheet as a header (title, subtitle, unpack and done buttons), a search row, a
 * divider, and a placeholder and a list that share the stretch, only one of them visible at a
 * time. Rows come from a PreviewEntryModel over the model's preview state, and each reset of it
 * runs refreshRows, which updates the placeholder, the count and the unpack button. The sheet
 * follows the preview's showing flag: refreshShowing opens or rejects the dialog. closedByUser
 * hears every finish and writes back to the model only for closes the model did not ask for, which
 * m_closingForModel tells apart. chosenMembers turns the selected view rows into listing paths for
 * unpacking and for dragging.
 */
#include "ui/dialogs/ArchivePreviewSheet.h"

#include "model/AppModel.h"
#include "model/JobState.h"
#include "model/PreviewEntryModel.h"
#include "ui/controls/Divider.h"
#include "ui/controls/ElidedLabel.h"
#include "ui/controls/Labels.h"
#include "ui/controls/StyledButton.h"
#include "ui/lists/FlatList.h"
#include "ui/lists/PreviewListView.h"
#include "ui/lists/PreviewRowDelegate.h"
#include "ui/theme/IconLibrary.h"
#include "ui/theme/StyleSheets.h"
#include "ui/theme/TextFieldStyle.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include <algorithm>

namespace vondle {

namespace {

// Rows the list places at a time. Placing 100,000 rows takes a few milliseconds; in batches
// between frames, the first frame of a large listing waits for one batch rather than for all.
constexpr int layoutBatch = 2000;
// "解压所选" stands out as the sheet's one action, wider than its text.
constexpr QSize unpackMinimum{104, 36};

} // namespace

// m_entries is created in the initializer list because makeSearchRow connects to it and makeList
// sets it as the list's model.
ArchivePreviewSheet::ArchivePreviewSheet(AppModel& model, QWidget* window)
    : QDialog(window)
    , m_model(model)
    , m_layout(new QVBoxLayout(this))
    , m_entries(new PreviewEntryModel(model.preview(), this)) {
    using namespace Theme::Preview;
    setObjectName(QStringLiteral("archivePreviewSheet"));
    setWindowTitle(QStringLiteral("内容预览"));
    setAccessibleName(QStringLiteral("内容预览"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(Theme::Preview::minimumSize);
    resize(Theme::Preview::defaultSize);
    StyleSheets::onPaper(*this);

    m_layout->setContentsMargins(inset, inset, inset, inset);
    m_layout->setSpacing(spacing);
    m_layout->addWidget(makeHeader());
    m_layout->addWidget(makeSearchRow());
    // The desktop's own divider colour; this program's palette gives it the line colour.
    auto* divider = new Divider(this);
    divider->setObjectName(QStringLiteral("previewDivider"));
    m_layout->addWidget(divider);
    m_layout->addWidget(makePlaceholder(), 1);
    m_layout->addWidget(makeList(), 1);

    // These connections need the widgets the make* calls just built, and m_list's selection model
    // exists only once makeList has called setModel.
    connect(&m_model.preview(), &PreviewState::titleChanged, this,
            [this] { m_title->setText(m_model.preview().title()); });
    connect(m_entries, &QAbstractItemModel::modelReset, this, &ArchivePreviewSheet::refreshRows);
    connect(&m_model.preview(), &PreviewState::showingChanged, this,
            &ArchivePreviewSheet::refreshShowing);
    // finished fires for "完成" (accept), for Escape and the close button (reject), and for the
    // model's own reject in refreshShowing.
    connect(this, &QDialog::finished, this, &ArchivePreviewSheet::closedByUser);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ArchivePreviewSheet::refreshUnpack);
    // canRun is read in refreshUnpack, so the button is reconsidered whenever the job's busy state
    // changes as well as when the selection does.
    connect(&m_model.job(), &JobState::busyChanged, this, &ArchivePreviewSheet::refreshUnpack);
    // activated is the view's signal for a double-click or Return, depending on the platform's
    // style.
    connect(m_list, &QListView::activated, this, &ArchivePreviewSheet::activated);
    // A drag begins by handing the chosen paths to the preview, which later answers through
    // dragOffered, and dragFinished ends it there.
    connect(m_list, &PreviewListView::dragWanted, this,
            [this] { m_model.preview().prepareDrag(chosenMembers()); });
    connect(m_list, &PreviewListView::dragFinished, &m_model.preview(), &PreviewState::endDrag);
    // Queued: the drag holds the pointer in an event loop of its own, which must not run inside
    // the model's handling of the job's end.
    connect(&m_model.preview(), &PreviewState::dragOffered, m_list, &PreviewListView::carry,
            Qt::QueuedConnection);
    // Signals report only later changes, so the current title, rows and showing state are applied
    // once here, and a preview already showing opens the sheet at once.
    m_title->setText(m_model.preview().title());
    refreshRows();
    refreshShowing();
}

QWidget* ArchivePreviewSheet::makeHeader() {
    using namespace Theme::Preview;
    auto* header = new QWidget(this);
    auto* heading =
        Labels::make(QStringLiteral("内容预览"), Theme::roundedFont(Theme::TextRole::SheetTitle),
                     Theme::color.text, header);
    heading->setObjectName(QStringLiteral("previewHeading"));
    m_title = new ElidedLabel(Theme::font(Theme::TextRole::Caption), Theme::color.muted, header);
    m_title->setObjectName(QStringLiteral("previewTitle"));

    auto* done = new StyledButton(ButtonStyle::secondary(), header);
    done->setObjectName(QStringLiteral("previewDoneButton"));
    done->setText(QStringLiteral("完成"));
    done->setAccessibleName(QStringLiteral("完成"));
    // Done accepts, and the finished signal then ends the showing through closedByUser.
    connect(done, &StyledButton::clicked, this, &QDialog::accept);
    m_unpack = new StyledButton(ButtonStyle::primary(), header);
    m_unpack->setObjectName(QStringLiteral("previewUnpackButton"));
    m_unpack->setText(QStringLiteral("解压所选"));
    m_unpack->setAccessibleName(QStringLiteral("解压所选"));
    m_unpack->setMinimumSize(unpackMinimum);
    connect(m_unpack, &StyledButton::clicked, this, &ArchivePreviewSheet::unpackChosen);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(subtitleSpacing);
    texts->addWidget(heading);
    texts->addWidget(m_title);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    // The text column takes all spare width, which pushes both buttons to the right edge with
    // unpack before done.
    layout->addLayout(texts, 1);
    layout->addWidget(m_unpack, 0, Qt::AlignVCenter);
    layout->addWidget(done, 0, Qt::AlignVCenter);
    return header;
}

QWidget* ArchivePreviewSheet::makeSearchRow() {
    auto* row = new QWidget(this);
    const TextFieldStyle style = TextFieldStyle::framedField();
    m_search = new QLineEdit(row);
    m_search->setObjectName(QStringLiteral("previewSearch"));
    m_search->setPlaceholderText(QStringLiteral("搜索名称或路径"));
    m_search->setAccessibleName(QStringLiteral("搜索"));
    m_search->setClearButtonEnabled(true);
    StyleSheets::styleTextField(*m_search, style);
    // refreshRows reads the filter back from m_entries to choose its wording and count text.
    connect(m_search, &QLineEdit::textChanged, m_entries, &PreviewEntryModel::setFilter);
    // The count starts empty and is filled by refreshRows.
    m_count = Labels::make({}, Theme::font(Theme::TextRole::Caption), Theme::color.muted, row);
    m_count->setObjectName(QStringLiteral("previewCount"));

    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::Preview::spacing);
    layout->addWidget(m_search, 1);
    layout->addWidget(m_count);
    return row;
}

QWidget* ArchivePreviewSheet::makePlaceholder() {
    using namespace Theme::Preview;
    m_placeholder = new QWidget(this);
    m_placeholder->setObjectName(QStringLiteral("previewPlaceholder"));
    auto* icon = new QLabel(m_placeholder);
    icon->setObjectName(QStringLiteral("previewPlaceholderIcon"));
    icon->setPixmap(IconLibrary::pixmap(QStringLiteral("archivebox"), Theme::color.muted,
                                        emptyIconSize, devicePixelRatioF()));
    m_placeholderTitle =
        Labels::make(QStringLiteral("没有可显示的内容"),
                     Theme::font(Theme::TextRole::HeadingLarge, Theme::Weight::Bold),
                     Theme::color.text, m_placeholder);
    m_placeholderTitle->setObjectName(QStringLiteral("previewPlaceholderTitle"));

    auto* layout = new QVBoxLayout(m_placeholder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(emptySpacing);
    // Equal stretches above and below keep the icon and title centred vertically in whatever
    // height the sheet gives.
    layout->addStretch(1);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(m_placeholderTitle, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return m_placeholder;
}

PreviewListView* ArchivePreviewSheet::makeList() {
    m_list = new PreviewListView(this);
    m_list->setObjectName(QStringLiteral("previewList"));
    m_list->setModel(m_entries);
    // The delegate is parented to the list, so it lives as long as the view does.
    auto* rows = new PreviewRowDelegate(RowStyle::preview(), m_list);
    m_list->setItemDelegate(rows);
    // One row height for all: the view measures one row, not 100,000.
    m_list->setUniformItemSizes(true);
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(layoutBatch);
    // ExtendedSelection gives the file-manager choosing of click, Shift, Ctrl and Ctrl+A.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FlatList::configure(*m_list, rows->style().height / 3);
    return m_list;
}

// For example, a filter of "doc" matching no rows gives the placeholder "没有匹配的内容", a hidden list
// and "找到 0 项". No filter and 1234 rows gives "共 1,234 项", grouped by the default locale (here an
// English one).
void ArchivePreviewSheet::refreshRows() {
    const int rows = m_entries->rowCount();
    const bool searching = !m_entries->filter().isEmpty();
    m_placeholderTitle->setText(searching ? QStringLiteral("没有匹配的内容")
                                          : QStringLiteral("没有可显示的内容"));
    m_placeholder->setVisible(rows == 0);
    m_list->setVisible(rows > 0);
    m_count->setText((searching ? QStringLiteral("找到 %1 项") : QStringLiteral("共 %1 项"))
                         .arg(QLocale().toString(rows)));
    // A model reset clears the selection model without a selectionChanged signal, so the unpack
    // button is reconsidered here.
    refreshUnpack();
}

void ArchivePreviewSheet::refreshUnpack() {
    // Enabled only when the model can run and at least one row is selected.
    m_unpack->setEnabled(m_model.canRun() && m_list->selectionModel()->hasSelection());
}

// selectedRows comes in the order rows were chosen, and sorting by view row removes that order.
// For example, clicking row 5 and then Ctrl-clicking row 2 gives rows 2 and 5. entryIndex maps
// each filtered view row to its position in the preview's full entry list.
QStringList ArchivePreviewSheet::chosenMembers() const {
    QList<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    const QList<ArchiveEntry>& entries = m_model.preview().entries();
    QStringList members;
    members.reserve(rows.size());
    for (const int row : rows)
        members << entries.at(m_entries->entryIndex(row)).path;
    return members;
}

void ArchivePreviewSheet::activated(const QModelIndex& index) {
    const QString path = index.data(PreviewEntryModel::PathRole).toString();
    // Files open through the preview. Folders instead become the search text with one trailing
    // slash, so "docs" and "docs/" both give "docs/", which the filter then applies.
    if (!index.data(PreviewEntryModel::IsDirectoryRole).toBool()) {
        m_model.preview().openMember(path);
        return;
    }
    m_search->setText(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'));
}

void ArchivePreviewSheet::unpackChosen() {
    const QStringList members = chosenMembers();
    // Unpacking is asked for only with at least one path, even though the button is normally
    // disabled without a selection.
    if (!members.isEmpty())
        m_model.preview().unpackChosen(members);
}

void ArchivePreviewSheet::keyPressEvent(QKeyEvent* event) {
    // Escape first clears a non-empty search; only a second Escape reaches QDialog and rejects the
    // sheet.
    if (event->matches(QKeySequence::Cancel) && !m_search->text().isEmpty()) {
        m_search->clear();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ArchivePreviewSheet::refreshShowing() {
    if (m_model.preview().isShowing()) {
        // Already on screen: the current search and scroll position are kept.
        if (isVisible())
            return;
        // Each showing starts at the top of the whole listing, as a freshly presented sheet does.
        m_search->clear();
        m_list->scrollToTop();
        // open() shows the sheet window-modally without blocking, so control returns to the
        // signal's sender at once.
        open();
        return;
    }
    if (!isVisible())
        return;
    // The flag makes closedByUser ignore this reject. Because finished is emitted inside reject,
    // the flag can be cleared straight after.
    m_closingForModel = true;
    reject();
    m_closingForModel = false;
}

void ArchivePreviewSheet::closedByUser() {
    if (m_closingForModel)
        return;
    // QDialog hides before emitting finished, so the refreshShowing that setShowing(false)
    // triggers finds the sheet hidden and returns early.
    if (m_model.preview().isShowing())
        m_model.preview().setShowing(false);
}

} // namespace vondle
