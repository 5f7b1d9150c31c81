#pragma once

#include "ui/theme/ProgressStyle.h"

#include <QTimer>
#include <QWidget>

namespace vondle {

// The small indeterminate progress indicator: an arc that turns while it is shown.
class Spinner final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Spinner)

public:
    explicit Spinner(const ProgressStyle& style = {}, QWidget* parent = nullptr);

    bool isSpinning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ProgressStyle m_style;
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace vondle
