/*
 * Lays out the extraction panel: a note, a password field, and a row of preview and test buttons
 * that call the model's previewArchive and testArchive. The button row is hidden until the
 * selection has inputs. refresh checks this at construction and each time inputsChanged fires.
 */
#include "ui/cards/ExtractSettings.h"

#include "model/AppModel.h"
#include "ui/controls/Labels.h"
#include "ui/controls/PasswordField.h"
#include "ui/controls/StyledButton.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vondle {

namespace {

// Builds one secondary-style button and sets its visible text, object name and accessible name in
// one place; the caller makes the connection.
StyledButton* softButton(const QString& text, const QString& name, const QString& label,
                         QWidget* parent) {
    auto* button = new StyledButton(ButtonStyle::secondary().withFont(
                                        Theme::font(Theme::TextRole::Body, Theme::Weight::Medium)),
                                    parent);
    button->setText(text);
    button->setObjectName(name);
    button->setAccessibleName(label);
    return button;
}

} // namespace

ExtractSettings::ExtractSettings(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_buttons(new QWidget(this)) {
    using namespace Theme::Settings;
    setObjectName(QStringLiteral("extractSettings"));
    auto* note = Labels::make(QStringLiteral("会保留原压缩包，并将内容放入独立目录。"),
                              Theme::font(Theme::TextRole::Caption), Theme::color.muted, this);
    note->setWordWrap(true);

    // Both buttons are children of the row widget, so hiding that widget hides them together.
    auto* preview = softButton(QStringLiteral("预览"), QStringLiteral("previewButton"),
                               QStringLiteral("预览压缩包内容"), m_buttons);
    auto* test = softButton(QStringLiteral("校验"), QStringLiteral("testButton"),
                            QStringLiteral("校验压缩包完整性"), m_buttons);
    connect(preview, &StyledButton::clicked, &m_model, &AppModel::previewArchive);
    connect(test, &StyledButton::clicked, &m_model, &AppModel::testArchive);
    auto* row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(buttonSpacing);
    row->addWidget(preview);
    row->addWidget(test);
    row->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(extractSpacing);
    layout->addWidget(note);
    layout->addWidget(new PasswordField(m_model, TextFieldStyle::framedField(), this));
    layout->addWidget(m_buttons);

    connect(&m_model.selection(), &SelectionState::inputsChanged, this, &ExtractSettings::refresh);
    refresh();
}

void ExtractSettings::refresh() {
    // Only the button row hides; the note and the password field stay visible with no inputs.
    m_buttons->setVisible(!m_model.selection().inputs().isEmpty());
}

} // namespace vondle
