#pragma once

#include "ui/theme/ProgressStyle.h"

#include <QWidget>

namespace vondle {

// A thin determinate bar: a fill over a track, for a fraction 0–1.
class ProgressBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressBar)
    Q_PROPERTY(double fraction READ fraction)

public:
    explicit ProgressBar(const ProgressStyle& style = {}, QWidget* parent = nullptr);

    void setFraction(double fraction);
    double fraction() const { return m_fraction; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProgressStyle m_style;
    double m_fraction = 0;
};

} // namespace vondle
