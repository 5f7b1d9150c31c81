/*
 * Builds the input card from three stacked parts: a header, an empty body holding the drop zone,
 * and a list body holding the selected files. Three refresh methods keep these in step with the
 * model. refreshList swaps the bodies by input count and sizes the list. refreshTexts rewrites the
 * labels for the mode and selection. refreshEnabled locks the add and clear buttons during a job.
 * The card is also a drop target: its drag handlers raise and lower the shared ViewFlags drop
 * highlight, and a drop hands the dragged URLs to the model as MimeDropItems.
 */
#include "ui/cards/InputCard.h"

#include "model/AppModel.h"
#include "model/JobState.h"
#include "ui/cards/DropZone.h"
#include "ui/cards/MimeDropItem.h"
#include "ui/cards/ViewFlags.h"
#include "ui/controls/BorderlessButton.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/Labels.h"
#include "ui/controls/StyledButton.h"
#include "ui/lists/FlatList.h"
#include "ui/lists/InputListModel.h"
#include "ui/lists/InputListView.h"
#include "ui/lists/InputRowDelegate.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QMimeData>
#include <QVBoxLayout>

namespace vondle {

InputCard::InputCard(AppModel& model, ViewFlags& flags, QWidget* parent)
    : Card(CardStyle::raised(), parent)
    , m_model(model)
    , m_flags(flags)
    , m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("inputCard"));
    setAcceptDrops(true);
    m_layout->setSpacing(Theme::InputCard::spacing);
    m_layout->addWidget(makeHeader());
    m_layout->addWidget(makeEmptyBody());
    m_layout->addWidget(makeListBody());
    // The trailing stretch keeps the header and the visible body packed at the top when the card
    // is taller than its content.
    m_layout->addStretch(1);

    connect(&m_model.selection(), &SelectionState::modeChanged, this, &InputCard::refreshTexts);
    connect(&m_model.selection(), &SelectionState::inputBytesChanged, this,
            &InputCard::refreshTexts);
    connect(&m_model.selection(), &SelectionState::inputsChanged, this, &InputCard::refreshList);
    connect(&m_model.job(), &JobState::busyChanged, this, &InputCard::refreshEnabled);
    // setCompact uses m_zone, and the refreshes touch widgets from all three parts, so these calls
    // must follow the three make calls. refreshList ends by calling refreshTexts, so the texts
    // need no separate first call.
    setCompact(false);
    refreshList();
    refreshEnabled();
}

QWidget* InputCard::makeHeader() {
    using namespace Theme::InputCard;
    auto* header = new QWidget(this);
    m_title = Labels::make({}, Theme::font(Theme::TextRole::Heading, Theme::Weight::Semibold),
                           Theme::color.text, header);
    m_title->setObjectName(QStringLiteral("inputTitle"));
    m_subtitle =
        Labels::make({}, Theme::font(Theme::TextRole::Caption), Theme::color.muted, header);
    m_subtitle->setObjectName(QStringLiteral("inputSubtitle"));

    m_add = new StyledButton(ButtonStyle::secondary().withFont(
                                 Theme::font(Theme::TextRole::BodyLarge, Theme::Weight::Semibold)),
                             header);
    m_add->setObjectName(QStringLiteral("addFilesButton"));
    m_add->setText(QStringLiteral("添加文件"));
    m_add->setIconName(QStringLiteral("plus"));
    m_add->setAccessibleName(QStringLiteral("选择文件，快捷键 Ctrl O"));
    // Ctrl+O belongs to the File menu's "添加文件…", which does the same.
    connect(m_add, &StyledButton::clicked, &m_model, &AppModel::chooseFiles);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(headerSpacing);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(texts, 1);
    layout->addWidget(m_add, 0, Qt::AlignVCenter);
    return header;
}

QWidget* InputCard::makeEmptyBody() {
    m_emptyBody = new QWidget(this);
    m_emptyBody->setObjectName(QStringLiteral("inputEmptyBody"));
    auto* layout = new QVBoxLayout(m_emptyBody);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::InputCard::spacing);
    m_zone = new DropZone(m_model, m_flags, DropZoneStyle(), m_emptyBody);
    layout->addWidget(m_zone);
    m_footnote =
        Labels::make({}, Theme::font(Theme::TextRole::Small), Theme::color.muted, m_emptyBody);
    m_footnote->setObjectName(QStringLiteral("inputFootnote"));
    m_footnote->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_footnote);
    return m_emptyBody;
}

QWidget* InputCard::makeListBody() {
    using namespace Theme::InputCard;
    m_listBody = new QWidget(this);
    m_listBody->setObjectName(QStringLiteral("inputListBody"));
    auto* layout = new QVBoxLayout(m_listBody);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);

    // The list sits inside a flat rounded frame. The focus ring is drawn around that frame, with
    // the same radius as the view.
    auto* frame = new Card(CardStyle::flat(Theme::color.softFill, listRadius), m_listBody);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    FocusRing::setRadius(*frame, listRadius);
    m_rows = new InputListModel(m_model, this);
    m_list = new InputListView(listRadius, frame);
    m_list->setObjectName(QStringLiteral("inputList"));
    m_list->setAccessibleName(QStringLiteral("已选择的文件"));
    m_list->setModel(m_rows);
    FocusRing::drawAround(*m_list, *frame);
    m_rowDelegate = new InputRowDelegate(RowStyle::input(), m_list);
    m_list->setItemDelegate(m_rowDelegate);
    // Uniform item sizes hold because every row uses the same delegate style and height, which
    // refreshList also relies on to size the frame.
    m_list->setUniformItemSizes(true);
    FlatList::configure(*m_list, m_rowDelegate->style().height / 3);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    // The delegate's signal carries a single file to removeFile; the view's own signal goes to
    // removeFiles.
    connect(m_rowDelegate, &InputRowDelegate::removeRequested, &m_model, &AppModel::removeFile);
    connect(m_list, &InputListView::removeRequested, &m_model, &AppModel::removeFiles);
    frameLayout->addWidget(m_list);
    layout->addWidget(frame);

    m_total = Labels::make({}, Theme::font(Theme::TextRole::Caption, Theme::Weight::Medium),
                           Theme::color.muted, m_listBody);
    m_total->setObjectName(QStringLiteral("inputTotalSize"));
    m_clear = new BorderlessButton(QStringLiteral("清空"), TextButtonStyle(), m_listBody);
    m_clear->setObjectName(QStringLiteral("clearFilesButton"));
    connect(m_clear, &BorderlessButton::clicked, &m_model, &AppModel::clearFiles);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    footer->addWidget(m_total);
    footer->addStretch(1);
    footer->addWidget(m_clear);
    layout->addLayout(footer);
    return m_listBody;
}

// Only the outer margins and the drop zone change with compactness; the header and list keep their
// sizes.
void InputCard::setCompact(bool compact) {
    const int inset = Theme::Card::inset(compact);
    m_layout->setContentsMargins(inset, inset, inset, inset);
    m_zone->setCompact(compact);
}

// The subtitle shows the selection summary once anything is chosen and a hint while empty. The
// footnote lives in the empty body and the total in the list body. Both are set on every call,
// whichever body is visible, so each is current when its body appears.
void InputCard::refreshTexts() {
    const bool extracting = m_model.selection().mode() == WorkMode::Extract;
    const bool empty = m_model.selection().inputs().isEmpty();
    m_title->setText(extracting ? QStringLiteral("准备解压") : QStringLiteral("准备压缩"));
    m_subtitle->setText(empty ? QStringLiteral("拖到这里，或从文件管理器选择。")
                              : m_model.selection().summary());
    m_footnote->setText(extracting ? QStringLiteral("分卷文件请选择第一卷")
                                   : QStringLiteral("支持 ZIP、7z、TAR、TAR.GZ"));
    m_total->setText(m_model.selection().totalInputSize());
}

// Only the add and clear buttons follow the job state here.
void InputCard::refreshEnabled() {
    const bool busy = m_model.job().isBusy();
    m_add->setEnabled(!busy);
    m_clear->setEnabled(!busy);
}

// The fixed height goes on the list's frame, not the view: row height times count, capped at
// listMaximumHeight. Beyond the cap the view scrolls inside the frame. For example, rows 40 high
// and three inputs give 120 unless the cap is lower. The product is taken in qint64, so a large
// count cannot overflow int before the cap applies. Zero inputs give a zero height while the list
// body is hidden.
void InputCard::refreshList() {
    using namespace Theme::InputCard;
    const qsizetype count = m_model.selection().inputs().size();
    m_emptyBody->setVisible(count == 0);
    m_listBody->setVisible(count > 0);
    const int rowHeight = m_rowDelegate->style().height;
    const qint64 height = std::min<qint64>(listMaximumHeight, qint64(rowHeight) * count);
    m_list->parentWidget()->setFixedHeight(static_cast<int>(std::max<qint64>(height, 0)));
    refreshTexts();
}

// Only a drag that passes these checks raises the highlight, and the leave and drop handlers lower
// it again.
void InputCard::dragEnterEvent(QDragEnterEvent* event) {
    // A dialog over the window (the preview, an alert) holds it as it holds clicks: the window
    // takes no drop then, not even of rows dragged out of its own preview.
    if (m_model.job().isBusy() || QApplication::activeModalWidget() ||
        !MimeDropItem::carriesLocalFiles(*event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_flags.setDropTargeted(true);
}

// Qt sends move events only after the enter event was accepted, so the enter checks need not be
// repeated on each move.
void InputCard::dragMoveEvent(QDragMoveEvent* event) {
    event->acceptProposedAction();
}

// Clearing the flag on leave as well as on drop keeps the highlight from staying on when the drag
// ends elsewhere.
void InputCard::dragLeaveEvent(QDragLeaveEvent* event) {
    m_flags.setDropTargeted(false);
    event->accept();
}

void InputCard::dropEvent(QDropEvent* event) {
    // The highlight is cleared before either early return, so a rejected drop also turns it off.
    m_flags.setDropTargeted(false);
    if (!MimeDropItem::carriesLocalFiles(*event->mimeData())) {
        event->ignore();
        return;
    }
    // Every URL becomes an item, local or not; the model decides whether to take them, and a
    // refusal ignores the event so the source sees no accepted action.
    if (m_model.acceptDrop(MimeDropItem::itemsOf(*event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace vondle
