#pragma once

#include "ui/theme/IconTileStyle.h"

#include <QWidget>

namespace vondle {

// An icon centred on a small rounded square, like the action bar's folder badge.
class IconTile final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconTile)

public:
    IconTile(const QString& iconName, const IconTileStyle& style, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_iconName;
    IconTileStyle m_style;
};

} // namespace vondle
