#pragma once

#include "ui/theme/TextFieldStyle.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace vondle {

class AppModel;

// The archive's name, typed on a cream field, followed by the format's extension as a hint
// unless the name already ends with it.
class ArchiveNameField final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArchiveNameField)

public:
    ArchiveNameField(AppModel& model, const TextFieldStyle& style, QWidget* parent = nullptr);

    // "." + extension, or nothing when the name, lower-cased, already ends with it.
    static QString extensionHint(const QString& name, const QString& extension);

    QLineEdit* edit() const { return m_edit; }
    QString hint() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppModel& m_model;
    TextFieldStyle m_style;
    QLineEdit* m_edit;
    QLabel* m_hint;
};

} // namespace vondle
