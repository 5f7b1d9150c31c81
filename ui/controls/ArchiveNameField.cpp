/*
 * Edits the archive name kept in the model's settings and shows the format's extension after it as
 * a hint. Typing writes straight into the settings through textEdited. Changes to the name or the
 * format come back through refresh, which copies the name into the edit only when it differs and
 * recomputes the hint. The widget paints its own rounded fill, and the focus ring is drawn around
 * the whole field rather than the bare edit.
 */
#include "ui/controls/ArchiveNameField.h"

#include "model/AppModel.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/Labels.h"
#include "ui/theme/StyleSheets.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace vondle {

ArchiveNameField::ArchiveNameField(AppModel& model, const TextFieldStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_style(style)
    , m_edit(new QLineEdit(this))
    , m_hint(Labels::make({}, style.font, style.hint, this)) {
    setObjectName(QStringLiteral("archiveNameField"));
    setFixedHeight(Theme::Settings::nameHeight);
    m_edit->setObjectName(QStringLiteral("archiveNameEdit"));
    m_edit->setAccessibleName(QStringLiteral("归档文件名"));
    m_edit->setPlaceholderText(QStringLiteral("归档"));
    m_edit->setFrame(false);
    StyleSheets::styleTextField(*m_edit, style);
    m_hint->setObjectName(QStringLiteral("archiveExtensionHint"));
    // The field is the cream box; the ring goes round it rather than round the bare text.
    FocusRing::setRadius(*this, style.radius);
    FocusRing::drawAround(*m_edit, *this);

    auto* layout = new QHBoxLayout(this);
    // The style's padding goes into the layout margins, so the edit and the hint sit inside the
    // painted box.
    layout->setContentsMargins(style.paddingH, style.paddingV, style.paddingH, style.paddingV);
    layout->setSpacing(0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_hint);

    // textEdited fires only for user edits, not for setText, so the copy made in refresh does not
    // loop back into the settings.
    connect(m_edit, &QLineEdit::textEdited, &m_model.settings(), &ArchiveSettings::setArchiveName);
    connect(&m_model.settings(), &ArchiveSettings::archiveNameChanged, this,
            &ArchiveNameField::refresh);
    connect(&m_model.settings(), &ArchiveSettings::formatChanged, this, &ArchiveNameField::refresh);
    refresh();
}

QString ArchiveNameField::extensionHint(const QString& name, const QString& extension) {
    const QString hint = QLatin1Char('.') + extension;
    // The comparison ignores case. With extension "zip", "Photos.ZIP" gets no hint, "Photos" gets
    // ".zip", and an empty name also gets ".zip".
    return name.toLower().endsWith(hint.toLower()) ? QString() : hint;
}

QString ArchiveNameField::hint() const {
    return m_hint->text();
}

void ArchiveNameField::refresh() {
    // Every keystroke returns here through archiveNameChanged; skipping setText when the text
    // already matches keeps the cursor and selection where the user left them.
    if (m_edit->text() != m_model.settings().archiveName())
        m_edit->setText(m_model.settings().archiveName());
    m_hint->setText(extensionHint(m_model.settings().archiveName(),
                                  fileExtension(m_model.settings().format())));
}

void ArchiveNameField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_style.radius, m_style.radius);
    // Only a fill is drawn, with no border; the frameless edit sits on top of it.
    painter.fillPath(shape, m_style.fill);
}

} // namespace vondle
