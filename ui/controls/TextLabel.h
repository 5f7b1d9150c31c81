#pragma once

#include <QLabel>

namespace vondle {

// A label whose lines take the design's line height rather than the interface face's taller
// one (see Theme::textTrim); it keeps that fit when its font changes.
class TextLabel final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextLabel)

public:
    explicit TextLabel(const QString& text, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void fitLineHeight();
};

} // namespace vondle
