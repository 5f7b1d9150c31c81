/*
 * A window-modal password prompt driven by the preview's password ask. Each change runs refresh:
 * None rejects the dialog if it is open, and any other ask fills in the archive's name, shows the
 * refusal line only for Wrong, clears the field and opens the dialog. Every finish reaches
 * answered, which hands the typed password to the preview on confirmation and nullopt otherwise.
 * When refresh itself rejects the dialog, m_closingForModel suppresses the answer.
 */
#include "ui/dialogs/PasswordDialog.h"

#include "model/AppModel.h"
#include "ui/controls/Labels.h"
#include "ui/controls/StyledButton.h"
#include "ui/theme/StyleSheets.h"
#include "ui/theme/TextFieldStyle.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vondle {

namespace {

constexpr int inset = 24;
constexpr int spacing = 12;
constexpr int dialogWidth = 400;
constexpr QSize buttonMinimum{88, 40};

} // namespace

PasswordDialog::PasswordDialog(AppModel& model, QWidget* window)
    : QDialog(window)
    , m_model(model)
    , m_message(Labels::make({}, Theme::font(Theme::TextRole::Body), Theme::color.text, this))
    , m_refused(Labels::make(QStringLiteral("密码不正确。"),
                             Theme::font(Theme::TextRole::Caption, Theme::Weight::Medium),
                             Theme::color.warning, this))
    , m_field(new QLineEdit(this)) {
    setObjectName(QStringLiteral("passwordDialog"));
    setWindowTitle(QStringLiteral("需要密码"));
    setAccessibleName(QStringLiteral("需要密码"));
    setWindowModality(Qt::WindowModal);
    // The width is fixed, so adjustSize in refresh changes only the height as the refusal line
    // appears or disappears.
    setFixedWidth(dialogWidth);
    StyleSheets::onPaper(*this);

    auto* title = Labels::make(QStringLiteral("需要密码"),
                               Theme::font(Theme::TextRole::Lead, Theme::Weight::Bold),
                               Theme::color.text, this);
    m_message->setObjectName(QStringLiteral("passwordDialogMessage"));
    m_message->setWordWrap(true);
    m_refused->setObjectName(QStringLiteral("passwordDialogRefused"));
    const TextFieldStyle style = TextFieldStyle::framedField();
    m_field->setObjectName(QStringLiteral("passwordDialogField"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setAccessibleName(QStringLiteral("压缩包密码"));
    m_field->setContextMenuPolicy(Qt::NoContextMenu);
    StyleSheets::styleTextField(*m_field, style);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(spacing);
    layout->addWidget(title);
    layout->addWidget(m_message);
    layout->addWidget(m_field);
    layout->addWidget(m_refused);
    layout->addWidget(makeButtons());

    // Confirm is enabled only while the field holds text. Clearing the field disables it again
    // through the same signal.
    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_confirm->setEnabled(!text.isEmpty()); });
    connect(&m_model.preview(), &PreviewState::passwordAskChanged, this, &PasswordDialog::refresh);
    connect(this, &QDialog::finished, this, &PasswordDialog::answered);
    refresh();
}

QWidget* PasswordDialog::makeButtons() {
    auto* row = new QWidget(this);
    auto* cancel = new StyledButton(ButtonStyle::secondary(), row);
    cancel->setObjectName(QStringLiteral("passwordDialogCancel"));
    cancel->setText(QStringLiteral("取消"));
    cancel->setAccessibleName(QStringLiteral("取消"));
    connect(cancel, &StyledButton::clicked, this, &QDialog::reject);
    m_confirm = new StyledButton(ButtonStyle::primary(), row);
    m_confirm->setObjectName(QStringLiteral("passwordDialogConfirm"));
    m_confirm->setText(QStringLiteral("查看"));
    m_confirm->setAccessibleName(QStringLiteral("查看"));
    // Disabled until something is typed, since the field starts empty.
    m_confirm->setEnabled(false);
    connect(m_confirm, &StyledButton::clicked, this, &QDialog::accept);
    // Return in the field confirms, as in the desktop's own password prompts.
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (m_confirm->isEnabled())
            accept();
    });
    cancel->setMinimumSize(buttonMinimum);
    m_confirm->setMinimumSize(buttonMinimum);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, spacing / 2, 0, 0);
    layout->addStretch(1);
    layout->addWidget(cancel);
    layout->addWidget(m_confirm);
    return row;
}

// For example, a Wrong ask while the dialog is open rewrites the message, shows "密码不正确。", empties
// the field and refocuses it without reopening. An ask of None with the dialog hidden does
// nothing.
void PasswordDialog::refresh() {
    using Ask = PreviewState::PasswordAsk;
    const Ask ask = m_model.preview().passwordAsk();
    if (ask == Ask::None) {
        if (!isVisible())
            return;
        // finished is emitted inside reject, so answered sees the flag and tells the preview
        // nothing.
        m_closingForModel = true;
        reject();
        m_closingForModel = false;
        return;
    }
    m_message->setText(QStringLiteral("“%1”的文件名已加密，输入密码后才能查看内容。")
                           .arg(m_model.preview().passwordArchive()));
    m_refused->setVisible(ask == Ask::Wrong);
    // Each ask starts with an empty field, so a refused password is not left for retyping over.
    m_field->clear();
    // The refusal line's visibility changes the height.
    adjustSize();
    if (!isVisible())
        open();
    // The focus is set after open, and on every ask, so typing goes straight into the field.
    m_field->setFocus();
}

void PasswordDialog::answered(int result) {
    const QString typed = m_field->text();
    // The field is emptied on every finish, including ones the model caused, before the flag is
    // checked.
    m_field->clear();
    if (m_closingForModel)
        return;
    // Cancel, Escape, the close button or an empty field all answer nullopt; only a confirmed,
    // non-empty text is passed on.
    if (result == QDialog::Accepted && !typed.isEmpty())
        m_model.preview().answerPassword(typed);
    else
        m_model.preview().answerPassword(std::nullopt);
}

} // namespace vondle
