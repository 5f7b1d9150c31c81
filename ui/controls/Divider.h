#pragma once

#include <QColor>
#include <QWidget>

namespace vondle {

// A horizontal rule one pixel high, in the line colour unless told otherwise.
class Divider final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Divider)

public:
    explicit Divider(QWidget* parent = nullptr);
    Divider(const QColor& colour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};

} // namespace vondle
