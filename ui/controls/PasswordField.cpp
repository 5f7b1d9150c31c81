/*
 * Labels a masked line edit and binds it both ways to the model's password. User edits go to
 * ArchiveSettings::setPassword, and passwordChanged comes back through refresh.
 */
#include "ui/controls/PasswordField.h"

#include "model/AppModel.h"
#include "ui/controls/Labels.h"
#include "ui/theme/StyleSheets.h"
#include "ui/theme/Theme.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace vondle {

PasswordField::PasswordField(AppModel& model, const TextFieldStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_edit(new QLineEdit(this)) {
    using namespace Theme::Settings;
    m_edit->setObjectName(QStringLiteral("passwordEdit"));
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setPlaceholderText(QStringLiteral("留空则不使用"));
    m_edit->setAccessibleName(QStringLiteral("归档密码"));
    m_edit->setContextMenuPolicy(Qt::NoContextMenu);
    StyleSheets::styleTextField(*m_edit, style);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(labelSpacing);
    layout->addWidget(Labels::make(QStringLiteral("密码"),
                                   Theme::font(Theme::TextRole::Caption, Theme::Weight::Medium),
                                   Theme::color.muted, this));
    layout->addWidget(m_edit);

    // textEdited, unlike textChanged, fires only for user edits. The setText in refresh therefore
    // does not send the value back to the model.
    connect(m_edit, &QLineEdit::textEdited, &m_model.settings(), &ArchiveSettings::setPassword);
    connect(&m_model.settings(), &ArchiveSettings::passwordChanged, this, &PasswordField::refresh);
    refresh();
}

void PasswordField::refresh() {
    // Comparing first leaves the edit untouched when the change came from the edit itself. Its
    // cursor and undo history then stay in place while the user types.
    if (m_edit->text() != m_model.settings().password())
        m_edit->setText(m_model.settings().password());
}

} // namespace vondle
