#pragma once

#include "ui/theme/BadgeStyle.h"

#include <QWidget>

namespace vondle {

// The warning capsule the header shows while the bundled compressor is missing.
class EngineBadge final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EngineBadge)

public:
    explicit EngineBadge(const BadgeStyle& style = {}, QWidget* parent = nullptr);

    static QString text();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int iconSize() const;

    BadgeStyle m_style;
};

} // namespace vondle
