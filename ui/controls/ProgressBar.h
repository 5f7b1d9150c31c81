#pragma once

#include <QWidget>

namespace vondle {

// A thin determinate bar: an orange fill over a track in the line colour, for a fraction 0–1.
class ProgressBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressBar)
    Q_PROPERTY(double fraction READ fraction)

public:
    explicit ProgressBar(QWidget* parent = nullptr);

    void setFraction(double fraction);
    double fraction() const { return m_fraction; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction = 0;
};

} // namespace vondle
