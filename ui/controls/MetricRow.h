#pragma once

#include <QWidget>

class QLabel;

namespace vondle {

// One line of the progress view: a muted title and, at the far end, its value.
class MetricRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MetricRow)

public:
    MetricRow(const QString& title, QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString value() const;

private:
    QLabel* m_value;
};

} // namespace vondle
