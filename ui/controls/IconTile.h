#pragma once

#include <QColor>
#include <QWidget>

namespace vondle {

// An icon centred on a small rounded square, like the action bar's folder badge.
class IconTile final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconTile)

public:
    IconTile(const QString& iconName, int iconSize, const QColor& tint, const QColor& fill,
             qreal radius, int side, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_iconName;
    int m_iconSize;
    QColor m_tint;
    QColor m_fill;
    qreal m_radius;
};

} // namespace vondle
